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

# ---- Names that are bytes, and special files ---------------------------------------------
# A Latin-1 name (no UTF-8) goes from the clipboard through a real batch: its output, its
# deleted source, a failed file of such a name kept in the list file and named in the log.
# A pipe named like a WAV file is refused with a message instead of being listed and run.
odd="$tmp/caf"$'\xe9'
mkdir -p "$odd"
good="$odd/caf"$'\xe9'".wav" bad="$odd/"$'\xe9'"chec.wav" pipe="$odd/pipe.wav"
sox -n -r 44100 -c 2 -b 16 "$good" synth 3 sine 440 vol 0.5
sox -n -r 44100 -c 3 -b 16 "$bad" synth 1 sine 440 vol 0.5   # three channels: lame refuses it
mkfifo "$pipe"
rm -f "$prog/Lorvane.log" "$prog/Lorvane.lst"
printf '[General]\r\nOutDir=\r\nDelete=1\r\nExitWhenDone=1\r\nPlaySound=0\r\nAutoOpen=0\r\n' >"$prog/lorvane.ini"
names_shot="$build/e2e-lorvane-names.png"
rm -f "$names_shot"
cat >"$tmp/names-session.sh" <<'EOF'
#!/usr/bin/env bash
# Runs inside the X session: answers the refusal with OK, the "view the log?" question with
# Yes, closes the log, then ends the program (a batch with a failed file stays open).
set -u
tmp=$1 prog=$2 shot=$3 good=$4 bad=$5 pipe=$6
printf '%s\n' "$good" "$bad" "$pipe" | xclip -selection clipboard -i
cd "$tmp"
"$prog/Lorvane" -C >"$tmp/names-stdout.txt" 2>"$tmp/names-stderr.txt" &
pid=$!
deadline=$((SECONDS + E2E_HANG))
: >"$tmp/names-seen.txt"
while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ] && [ ! -e "$prog/Lorvane.log" ]; do
  sleep 0.1
  for id in $(xdotool search --onlyvisible --name '^warning( |$)' 2>/dev/null); do
    [ -e "$shot" ] || import -window root "$shot" 2>/dev/null
    # A box is counted once, though a slow program may still show it at the next look.
    grep -qx "warning $id" "$tmp/names-seen.txt" || echo "warning $id" >>"$tmp/names-seen.txt"
    xdotool windowfocus --sync "$id" key Return 2>/dev/null
    sleep 0.3
  done
  for id in $(xdotool search --onlyvisible --name '^Lorvane Log( |$)' 2>/dev/null); do
    grep -qx "log window $id" "$tmp/names-seen.txt" || echo "log window $id" >>"$tmp/names-seen.txt"
    xdotool windowfocus --sync "$id" key Escape 2>/dev/null
    sleep 0.3
  done
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
EOF
timeout $((E2E_HANG + 60)) xvfb-run -a -s "-screen 0 1280x1024x24" bash "$tmp/names-session.sh" "$tmp" "$prog" "$names_shot" \
  "$good" "$bad" "$pipe"
cat "$tmp/names-seen.txt"
# Two boxes: the refused pipe at start, the question after the failed file.
[ "$(grep -c '^warning' "$tmp/names-seen.txt")" -eq 2 ] || { echo "expected two warning boxes"; fail=1; }
mp3="$odd/caf"$'\xe9'".mp3"
if [ ! -s "$mp3" ]; then
  echo "missing output of the Latin-1 name"; ls -b "$odd"; fail=1
else
  lame --quiet --decode "$mp3" "$tmp/dec-odd.wav"
  got=$(soxi -D "$tmp/dec-odd.wav")
  awk -v g="$got" 'BEGIN { d = g - 3; if (d < 0) d = -d; exit !(d < 0.1) }' || { echo "length of the Latin-1 output: $got s"; fail=1; }
fi
[ ! -e "$good" ] || { echo "the encoded Latin-1 source was not deleted"; fail=1; }
[ -e "$bad" ] || { echo "the failed source was deleted"; fail=1; }
[ ! -e "$odd/pipe.mp3" ] || { echo "the pipe was run"; fail=1; }
# The failed row stays in the list file, byte for byte; the pipe was never listed.
if ! cmp -s "$prog/Lorvane.lst" <(printf '%s\r\n' "$bad"); then
  echo "list file:"; od -c "$prog/Lorvane.lst" | head; fail=1
fi
if ! LC_ALL=C grep -qF "An error occurred while trying to encode \"$bad\"!" "$prog/Lorvane.log" 2>/dev/null; then
  echo "the log does not name the failed file exactly:"; od -c "$prog/Lorvane.log" | head -20; fail=1
fi
if [ $fail -ne 0 ] && [ -s "$tmp/names-stderr.txt" ]; then echo "stderr of the program:"; cat "$tmp/names-stderr.txt"; fi
[ -e "$names_shot" ] && echo "screenshot: $names_shot"

# ---- Outputs that collide, sources that are no WAV, old outputs a run left alone ----------
# With "Delete source" on: one name in two folders gives one output in the output folder, and
# 100 kB of random bytes are named x.wav (real lame); an old output that a run did not write
# (the fake codec, which ends well without writing). The batch ends with the error question.
lorvane_outputs() {
  local p="$tmp/Program Files/Lorvane outputs" o="$tmp/o"
  copy_program Lorvane "$p" utils.exe
  mkdir -p "$o/one" "$o/two" "$o/out"
  printf '[General]\r\nOutDir=%s/out/\r\nDelete=1\r\nPlaySound=0\r\n' "$o" >"$p/lorvane.ini"
  sox -n -r 44100 -c 2 -b 16 "$o/one/x.wav" synth 3 sine 440 vol 0.5
  sox -n -r 44100 -c 2 -b 16 "$o/two/x.wav" synth 5 sine 660 vol 0.5
  head -c 100000 /dev/urandom >"$o/noise.wav"
  printf '%s\n' "$o/one/x.wav" "$o/two/x.wav" "$o/noise.wav" >"$o/clip.txt"
  run_until_question "$p/Lorvane" "$build/e2e-lorvane-outputs.png" "$o/clip.txt" || return 1
  lame --quiet --decode "$o/out/x.mp3" "$o/x.dec.wav" || { echo "no out/x.mp3"; return 1; }
  same_length "$(wav_seconds "$o/x.dec.wav")" 3 || { echo "out/x.mp3 is not the first file's"; return 1; }
  [ ! -e "$o/one/x.wav" ] || { echo "one/x.wav was not deleted"; return 1; }
  [ -e "$o/two/x.wav" ] || { echo "two/x.wav was deleted, its audio is in no output"; return 1; }
  [ -e "$o/noise.wav" ] || { echo "noise.wav was deleted"; return 1; }
  [ ! -e "$o/out/noise.mp3" ] || { echo "noise.wav was encoded"; return 1; }
  [ "$(tr -d '\r' <"$p/Lorvane.lst")" = "$(printf '%s\n%s' "$o/two/x.wav" "$o/noise.wav")" ] ||
    { echo "list file: $(cat "$p/Lorvane.lst")"; return 1; }

  # The old b.mp3 appears after the start command's checks, while a.wav runs.
  local fp="$tmp/Program Files/Lorvane fake" f="$tmp/f"
  copy_program Lorvane "$fp"
  mkdir -p "$f"
  ln -s "$build/testhelpers/fakecodec" "$fp/utils.exe"
  printf '[General]\r\nOutDir=\r\nDelete=1\r\nPlaySound=0\r\n' >"$fp/lorvane.ini"
  sox -n -r 44100 -c 2 -b 16 "$f/a.wav" synth 1 sine 440
  sox -n -r 44100 -c 2 -b 16 "$f/b.wav" synth 1 sine 440
  local head='err LAME 3.100 64bits (http://lame.sf.net)\n
err Encoding $IN to $OUT\n
err \r    Frame          |  CPU time/estim | REAL time/estim | play/CPU |    ETA \n'
  local done='err \r    38/38    (100%)|    0:01/    0:01|    0:01/    0:01|   26.77x|    0:00 \n'
  printf '%s\nwaitfile %s\nconvert\n%s\n' "$head" "$f/go" "$done" >"$f/a.wav.fake"
  printf '%s\n%s\n' "$head" "$done" >"$f/b.wav.fake"
  printf '%s\n' "$f/a.wav" "$f/b.wav" >"$f/clip.txt"
  export FAKECODEC_LOG="$f/runs.txt"
  run_until_question "$fp/Lorvane" "$build/e2e-lorvane-stale.png" "$f/clip.txt" \
    "while [ ! -s '$f/runs.txt' ]; do sleep 0.05; done; printf old >'$f/b.mp3'; touch '$f/go'" || return 1
  unset FAKECODEC_LOG
  [ ! -e "$f/a.wav" ] && lame --quiet --decode "$f/a.mp3" "$f/a.dec.wav" || { echo "a.wav was not encoded"; return 1; }
  [ -e "$f/b.wav" ] || { echo "b.wav was deleted after a run that wrote nothing"; return 1; }
  [ "$(cat "$f/b.mp3")" = old ] || { echo "the old b.mp3 changed"; return 1; }
  [ "$(tr -d '\r' <"$fp/Lorvane.lst")" = "$f/b.wav" ] || { echo "list file: $(cat "$fp/Lorvane.lst")"; return 1; }
}
lorvane_outputs || fail=1

# ---- Outputs that are sources, a source replaced during its run, a full disk -------------
# With "Delete source" on and the real lame: while take.wav (120 s) runs, a new take.wav (3 s)
# is renamed over it, x.mp3 becomes a symbolic link to x.wav and y.mp3 a hard link to z.wav,
# the row after y.wav. The new take stays, x.wav and z.wav keep their audio, y.wav is kept.
lorvane_links() {
  local p="$tmp/Program Files/Lorvane links" l="$tmp/l"
  copy_program Lorvane "$p" utils.exe
  mkdir -p "$l"
  printf '[General]\r\nOutDir=\r\nDelete=1\r\nPlaySound=0\r\n' >"$p/lorvane.ini"
  sox -n -r 44100 -c 2 -b 16 "$l/take.wav" synth 120 sine 440 vol 0.5
  sox -n -r 44100 -c 2 -b 16 "$l/new take.wav" synth 3 sine 660 vol 0.5
  sox -n -r 44100 -c 2 -b 16 "$l/x.wav" synth 2 sine 440 vol 0.5
  sox -n -r 44100 -c 2 -b 16 "$l/y.wav" synth 2 sine 440 vol 0.5
  sox -n -r 44100 -c 2 -b 16 "$l/z.wav" synth 4 sine 440 vol 0.5
  printf '%s\n' "$l/take.wav" "$l/x.wav" "$l/y.wav" "$l/z.wav" >"$l/clip.txt"
  run_until_question "$p/Lorvane" "$build/e2e-lorvane-links.png" "$l/clip.txt" \
    "while [ ! -s '$l/take.mp3' ]; do sleep 0.02; done
     ln -s '$l/x.wav' '$l/x.mp3'; ln '$l/z.wav' '$l/y.mp3'; mv '$l/new take.wav' '$l/take.wav'" || return 1
  same_length "$(wav_seconds "$l/take.wav")" 3 || { echo "the new take.wav is gone"; return 1; }
  lame --quiet --decode "$l/take.mp3" "$l/take.dec.wav"
  same_length "$(wav_seconds "$l/take.dec.wav")" 120 || { echo "take.mp3 is not the old take"; return 1; }
  same_length "$(wav_seconds "$l/x.wav")" 2 || { echo "x.wav lost its audio"; return 1; }
  [ -e "$l/y.wav" ] || { echo "y.wav was deleted"; return 1; }
  [ ! -e "$l/z.wav" ] || { echo "z.wav was not encoded"; return 1; }
  lame --quiet --decode "$l/z.mp3" "$l/z.dec.wav"
  same_length "$(wav_seconds "$l/z.dec.wav")" 4 || { echo "z.mp3 is not z.wav's audio"; return 1; }
  [ "$(tr -d '\r' <"$p/Lorvane.lst")" = "$(printf '%s\n%s' "$l/x.wav" "$l/y.wav")" ] ||
    { echo "list file: $(cat "$p/Lorvane.lst")"; return 1; }
}
lorvane_links || fail=1

# The output folder on a full disk (a small tmpfs, where mounting is permitted): lame fails
# half way, the sources stay. The stand-in codec, which ends well with a cut MP3, shows the
# same case anywhere.
lorvane_full_disk() {
  local p="$tmp/Program Files/Lorvane full" d="$tmp/d" full="$tmp/full"
  copy_program Lorvane "$p" utils.exe
  mkdir -p "$d" "$full"
  sox -n -r 44100 -c 2 -b 16 "$d/a.wav" synth 10 sine 440 vol 0.5
  sox -n -r 44100 -c 2 -b 16 "$d/b.wav" synth 10 sine 660 vol 0.5
  printf '%s\n' "$d/a.wav" "$d/b.wav" >"$d/clip.txt"
  if mount -t tmpfs -o size=64k tmpfs "$full" 2>/dev/null; then
    trap 'umount "$tmp/full" 2>/dev/null || true; rm -rf "$tmp"' EXIT
    printf '[General]\r\nOutDir=%s/\r\nDelete=1\r\nPlaySound=0\r\n' "$full" >"$p/lorvane.ini"
    run_until_question "$p/Lorvane" "$build/e2e-lorvane-full.png" "$d/clip.txt" ||
      { echo "no error question on a full disk"; umount "$full"; return 1; }
    umount "$full"
    [ -e "$d/a.wav" ] && [ -e "$d/b.wav" ] || { echo "a source was deleted on a full disk"; return 1; }
  else
    echo "skipped: the full disk (mounting a tmpfs is not permitted here)"
  fi
  # The stand-in: 116 frames counted, the stream cut in its 72nd frame.
  rm -f "$p/utils.exe" "$p/Lorvane.lst"
  ln -s "$build/testhelpers/fakecodec" "$p/utils.exe"
  printf '[General]\r\nOutDir=\r\nDelete=1\r\nPlaySound=0\r\n' >"$p/lorvane.ini"
  local run='err LAME 3.100 64bits (http://lame.sf.net)\n
err Encoding $IN to $OUT\n
err \r    Frame          |  CPU time/estim | REAL time/estim | play/CPU |    ETA \n
err \r   116/116   (100%)|    0:01/    0:01|    0:01/    0:01|   26.77x|    0:00 \n
mp3 116 30000'
  printf '%s\n' "$run" >"$d/a.wav.fake"
  printf '%s\n' "$d/a.wav" >"$d/clip-fake.txt"
  run_until_question "$p/Lorvane" "$build/e2e-lorvane-cut.png" "$d/clip-fake.txt" ||
    { echo "no error question: the cut output counted as done"; return 1; }
  [ -e "$d/a.wav" ] || { echo "a.wav was deleted after a cut output"; return 1; }
  [ "$(tr -d '\r' <"$p/Lorvane.lst")" = "$d/a.wav" ] || { echo "list file: $(cat "$p/Lorvane.lst")"; return 1; }
}
lorvane_full_disk || fail=1
exit $fail
