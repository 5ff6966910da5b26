#!/usr/bin/env bash
# End to end: Lorvane in a program folder of its own, under Xvfb, encodes three real WAV files
# that it finds on the clipboard ("-C"), with "ExitWhenDone" set, and closes by itself.
# Checks: the MP3 files decode to the inputs' length, the list file is empty, the log ends
# with "Encoded 3 files in h:nn:ss", the settings file was written back. A screenshot taken during the batch is kept in the build
# folder (e2e-lorvane.png).
# Usage: lorvane.sh <program folder> <build folder>
set -euo pipefail
source "$(dirname "$0")/common.sh"
e2e_setup "$@"

make_program_folder Lorvane Lame.exe utils.exe skin complete.wav Lorvane.chm
[ -e "$prog/utils.exe" ] || { echo "no utils.exe in $bin"; exit 1; }
# With a settings file present the program runs utils.exe.
write_settings "$prog/lorvane.ini"

lengths=(30 40 60)   # long enough for a screenshot during the batch
names=("first take.wav" "second.wav" "third.wav")
for i in 0 1 2; do
  sox -n -r 44100 -c 2 -b 16 "$tmp/in/${names[$i]}" synth "${lengths[$i]}" sine $((300 + 200 * i)) vol 0.5
done

shot="$build/e2e-lorvane.png"
rm -f "$shot"
cat >"$tmp/session.sh" <<'EOF_SESSION'
#!/usr/bin/env bash
# Runs inside the X session: clipboard, program, screenshots.
set -u
source "$1"
tmp=$2 prog=$3 shot=$4
printf '%s\n' "$tmp/in/first take.wav" "$tmp/in/second.wav" "$tmp/in/third.wav" |
  xclip -selection clipboard -i
cd "$tmp"
"$prog/Lorvane" -C >"$tmp/stdout.txt" 2>"$tmp/stderr.txt" &
# One screenshot during the batch: the first output is being written, the third is not.
shoot_during_batch() {
  if [ ! -e "$shot" ] && [ -s "$tmp/in/first take.mp3" ] && [ ! -s "$tmp/in/third.mp3" ]; then
    import -window root "$shot" 2>/dev/null
  fi
}
wait_for_exit $! Lorvane shoot_during_batch "$shot"
exit 0
EOF_SESSION
run_session "$tmp/session.sh" "$tmp" "$prog" "$shot"

fail=0
for i in 0 1 2; do
  mp3="$tmp/in/${names[$i]%.wav}.mp3"
  if [ ! -s "$mp3" ]; then echo "missing output: $mp3"; fail=1; continue; fi
  lame --quiet --decode "$mp3" "$tmp/dec$i.wav"
  check_length "$tmp/dec$i.wav" "$tmp/in/${names[$i]}" || fail=1
done

check_empty_list_file "$prog/Lorvane.lst" || fail=1
check_log "$prog/Lorvane.log" '^Encoded 3 files in [0-9]+:[0-5][0-9]:[0-5][0-9]$' || fail=1
# The settings were written back on closing, with the window's placement.
ini="$prog/lorvane.ini"
grep -q '^ExitWhenDone=1' "$ini" || { echo "settings file lost ExitWhenDone=1"; fail=1; }
grep -qi '^\[Form\]' "$ini" || { echo "settings file has no [Form] section"; fail=1; }
if [ $fail -ne 0 ] && [ -s "$tmp/stderr.txt" ]; then echo "stderr of the program:"; cat "$tmp/stderr.txt"; fi
[ -e "$shot" ] && echo "screenshot: $shot"
exit $fail
