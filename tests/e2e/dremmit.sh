#!/usr/bin/env bash
# End to end: Dremmit in a program folder of its own, under Xvfb, decodes two real MP3 files
# that it finds on the clipboard ("-C"), with "ExitWhenDone" set, and closes by itself.
# Checks: the WAV files have the lengths of the sounds the MP3 files were made from, the list
# file is empty, the log ends with "Decoded 2 files in h:nn:ss" in CR LF lines, the settings
# file kept ExitWhenDone and holds LastOpenDir, the window was captioned "Dremmit 1.22".
# A screenshot taken during the batch is kept in the build folder (e2e-dremmit.png).
# Usage: dremmit.sh <program folder> <build folder>
set -euo pipefail
source "$(dirname "$0")/common.sh"
e2e_setup "$@" xdotool

make_program_folder Dremmit skin complete.wav Dremmit.chm Quessel.chm
ln -s "$(command -v lame)" "$prog/utils.exe"
write_settings "$prog/dremmit.ini"

mkdir -p "$tmp/src"
lengths=(150 200)   # long enough for a screenshot during the batch
names=("first take" "second")
for i in 0 1; do
  src="$tmp/src/${names[$i]}.wav"
  sox -n -r 44100 -c 2 -b 16 "$src" synth "${lengths[$i]}" sine $((300 + 200 * i)) vol 0.5
  lame --quiet -b 128 "$src" "$tmp/in/${names[$i]}.mp3" &
done
wait

shot="$build/e2e-dremmit.png"
rm -f "$shot"
# Until the second output has most of its bytes, the batch is still running.
want_bytes=$(( $(soxi -s "$tmp/src/second.wav") * 4 * 9 / 10 ))
cat >"$tmp/session.sh" <<'EOS'
#!/usr/bin/env bash
# Runs inside the X session: clipboard, program, caption, screenshots.
set -u
source "$1"
tmp=$2 prog=$3 shot=$4 want_bytes=$5
printf '%s\n' "$tmp/in/first take.mp3" "$tmp/in/second.mp3" | xclip -selection clipboard -i
cd "$tmp"
"$prog/Dremmit" -C >"$tmp/stdout.txt" 2>"$tmp/stderr.txt" &
# The caption seen, and the latest screenshot while the second file is still being decoded.
watch_batch() {
  if xdotool search --name '^Dremmit 1\.22$' >/dev/null 2>&1; then touch "$tmp/caption.ok"; fi
  local out="$tmp/in/second.wav"
  if [ -s "$tmp/in/first take.wav" ] && { [ ! -e "$out" ] || [ "$(stat -c %s "$out")" -lt "$want_bytes" ]; }; then
    import -window root "$tmp/shot.png" 2>/dev/null && cp "$tmp/shot.png" "$shot.part" 2>/dev/null
  fi
}
wait_for_exit $! Dremmit watch_batch "$shot"
[ -e "$shot.part" ] && mv "$shot.part" "$shot"
exit 0
EOS
run_session "$tmp/session.sh" "$tmp" "$prog" "$shot" "$want_bytes"

fail=0
for i in 0 1; do
  wav="$tmp/in/${names[$i]}.wav"
  if [ ! -s "$wav" ]; then echo "missing output: $wav"; fail=1; continue; fi
  check_length "$wav" "$tmp/src/${names[$i]}.wav" || fail=1
done

check_empty_list_file "$prog/Dremmit.lst" || fail=1
check_log "$prog/Dremmit.log" '^Decoded 2 files in [0-9]+:[0-5][0-9]:[0-5][0-9]$' || fail=1

ini=$(tr -d '\r' <"$prog/dremmit.ini")
grep -qx 'ExitWhenDone=1' <<<"$ini" || { echo "ExitWhenDone not kept: $ini"; fail=1; }
grep -qx 'LastOpenDir=' <<<"$ini" || { echo "no LastOpenDir in the settings: $ini"; fail=1; }
[ -e "$tmp/caption.ok" ] || { echo "no window captioned 'Dremmit 1.22'"; fail=1; }
[ -s "$tmp/stderr.txt" ] && { echo "stderr of the program:"; cat "$tmp/stderr.txt"; }
[ -e "$shot" ] && echo "screenshot: $shot"

# ---- Outputs that collide, damaged streams, files that are no MP3 -------------------------
# With "Delete source" on and the real lame: one name in two folders gives one output in the
# output folder, an MP3 with 12 kB of its middle overwritten by random bytes (which the codec
# decodes short without a word), a WAV file named .mp3, and a healthy VBR file beside them.
# The batch ends with the error question.
dremmit_outputs() {
  local p="$tmp/Program Files/Dremmit outputs" o="$tmp/o"
  copy_program Dremmit "$p"
  mkdir -p "$o/one" "$o/two" "$o/out"
  ln -s "$(command -v lame)" "$p/utils.exe"
  printf '[General]\r\nOutDir=%s/out/\r\nDelete=1\r\nPlaySound=0\r\n' "$o" >"$p/dremmit.ini"
  sox -n -r 44100 -c 2 -b 16 "$o/three.wav" synth 3 sine 440 vol 0.5
  sox -n -r 44100 -c 2 -b 16 "$o/five.wav" synth 5 sine 300-3000 vol 0.5
  lame --quiet -b 128 "$o/three.wav" "$o/one/x.mp3"
  lame --quiet -b 128 "$o/five.wav" "$o/two/x.mp3"
  lame --quiet -b 128 "$o/five.wav" "$o/damaged.mp3"
  lame --quiet -V 2 "$o/five.wav" "$o/healthy.mp3"
  local size
  size=$(stat -c %s "$o/damaged.mp3")
  head -c 12000 /dev/urandom | dd of="$o/damaged.mp3" bs=1 seek=$((size / 2 - 6000)) conv=notrunc status=none
  cp "$o/five.wav" "$o/wave.mp3"
  printf '%s\n' "$o/one/x.mp3" "$o/two/x.mp3" "$o/damaged.mp3" "$o/wave.mp3" "$o/healthy.mp3" >"$o/clip.txt"
  run_until_question "$p/Dremmit" "$build/e2e-dremmit-outputs.png" "$o/clip.txt" || return 1
  same_length "$(wav_seconds "$o/out/x.wav")" 3 || { echo "out/x.wav is not the first file's"; return 1; }
  same_length "$(wav_seconds "$o/out/healthy.wav")" 5 || { echo "healthy.mp3 was not decoded"; return 1; }
  [ ! -e "$o/one/x.mp3" ] && [ ! -e "$o/healthy.mp3" ] || { echo "a decoded source was not deleted"; return 1; }
  local kept
  for kept in two/x.mp3 damaged.mp3 wave.mp3; do
    [ -e "$o/$kept" ] || { echo "$kept was deleted"; return 1; }
  done
  [ "$(tr -d '\r' <"$p/Dremmit.lst")" = "$(printf '%s\n%s\n%s' "$o/two/x.mp3" "$o/damaged.mp3" "$o/wave.mp3")" ] ||
    { echo "list file: $(cat "$p/Dremmit.lst")"; return 1; }
}
dremmit_outputs || fail=1

# ---- Outputs that are sources, a source replaced during its run, a full disk -------------
# With "Delete source" on and the real lame: while take.mp3 (180 s) is decoded, a new
# take.mp3 (3 s) is renamed over it and s.wav becomes a symbolic link to s.mp3. The new take
# stays, s.mp3 keeps its audio.
dremmit_links() {
  local p="$tmp/Program Files/Dremmit links" l="$tmp/dl"
  copy_program Dremmit "$p"
  mkdir -p "$l"
  ln -s "$(command -v lame)" "$p/utils.exe"
  printf '[General]\r\nOutDir=\r\nDelete=1\r\nPlaySound=0\r\n' >"$p/dremmit.ini"
  sox -n -r 44100 -c 2 -b 16 "$l/long.wav" synth 180 sine 440 vol 0.5
  sox -n -r 44100 -c 2 -b 16 "$l/short.wav" synth 3 sine 660 vol 0.5
  lame --quiet -b 128 "$l/long.wav" "$l/take.mp3"
  lame --quiet -b 128 "$l/short.wav" "$l/new take.mp3"
  lame --quiet -b 128 "$l/short.wav" "$l/s.mp3"
  cp "$l/s.mp3" "$l/s.copy"
  printf '%s\n' "$l/take.mp3" "$l/s.mp3" >"$l/clip.txt"
  run_until_question "$p/Dremmit" "$build/e2e-dremmit-links.png" "$l/clip.txt" \
    "while [ ! -s '$l/take.wav' ]; do sleep 0.02; done
     ln -s '$l/s.mp3' '$l/s.wav'; mv '$l/new take.mp3' '$l/take.mp3'" || return 1
  same_length "$(wav_seconds "$l/take.wav")" 180 || { echo "take.wav is not the old take"; return 1; }
  lame --quiet --decode "$l/take.mp3" "$l/take.dec.wav"
  same_length "$(wav_seconds "$l/take.dec.wav")" 3 || { echo "the new take.mp3 is gone"; return 1; }
  cmp -s "$l/s.mp3" "$l/s.copy" || { echo "s.mp3 lost its audio"; return 1; }
  [ "$(tr -d '\r' <"$p/Dremmit.lst")" = "$l/s.mp3" ] || { echo "list file: $(cat "$p/Dremmit.lst")"; return 1; }
}
dremmit_links || fail=1

# The output folder on a full disk (a small tmpfs, where mounting is permitted): lame ends
# well with cut WAV files, the sources stay. The stand-in codec, which writes a third of a
# WAV file with a header that announces it whole, shows the same case anywhere.
dremmit_full_disk() {
  local p="$tmp/Program Files/Dremmit full" d="$tmp/dd" full="$tmp/full"
  copy_program Dremmit "$p"
  mkdir -p "$d" "$full"
  ln -s "$(command -v lame)" "$p/utils.exe"
  sox -n -r 44100 -c 2 -b 16 "$d/five.wav" synth 5 sine 440 vol 0.5
  local n
  for n in a b c; do lame --quiet -b 128 "$d/five.wav" "$d/$n.mp3"; done
  printf '%s\n' "$d/a.mp3" "$d/b.mp3" "$d/c.mp3" >"$d/clip.txt"
  if mount -t tmpfs -o size=400k tmpfs "$full" 2>/dev/null; then
    trap 'umount "$tmp/full" 2>/dev/null || true; rm -rf "$tmp"' EXIT
    printf '[General]\r\nOutDir=%s/\r\nDelete=1\r\nPlaySound=0\r\n' "$full" >"$p/dremmit.ini"
    run_until_question "$p/Dremmit" "$build/e2e-dremmit-full.png" "$d/clip.txt" ||
      { echo "no error question on a full disk"; umount "$full"; return 1; }
    umount "$full"
    for n in a b c; do [ -e "$d/$n.mp3" ] || { echo "$n.mp3 was deleted on a full disk"; return 1; }; done
    [ "$(tr -d '\r' <"$p/Dremmit.lst")" = "$(printf '%s\n%s\n%s' "$d/a.mp3" "$d/b.mp3" "$d/c.mp3")" ] ||
      { echo "list file: $(cat "$p/Dremmit.lst")"; return 1; }
  else
    echo "skipped: the full disk (mounting a tmpfs is not permitted here)"
  fi
  rm -f "$p/utils.exe" "$p/Dremmit.lst"
  ln -s "$build/testhelpers/fakecodec" "$p/utils.exe"
  printf '[General]\r\nOutDir=\r\nDelete=1\r\nPlaySound=0\r\n' >"$p/dremmit.ini"
  local run='err \rinput:  $IN  (44.1 kHz, 2 channels, MPEG-1 Layer III)\n
err output: $OUT  (16 bit, Microsoft WAVE)\n
err \rFrame#     1/193    128 kbps   MS            \x08\x08
err \rFrame#   193/193    128 kbps   MS            \x08\x08
wav 294000 882000'
  printf '%s\n' "$run" >"$d/a.mp3.fake"
  printf '%s\n' "$d/a.mp3" >"$d/clip-fake.txt"
  run_until_question "$p/Dremmit" "$build/e2e-dremmit-cut.png" "$d/clip-fake.txt" ||
    { echo "no error question: the cut output counted as done"; return 1; }
  [ -e "$d/a.mp3" ] || { echo "a.mp3 was deleted after a cut output"; return 1; }
  [ "$(tr -d '\r' <"$p/Dremmit.lst")" = "$d/a.mp3" ] || { echo "list file: $(cat "$p/Dremmit.lst")"; return 1; }
}
dremmit_full_disk || fail=1
exit $fail
