#!/usr/bin/env bash
# End to end: Dremmit in a program folder of its own, under Xvfb, decodes two real MP3 files
# that it finds on the clipboard ("-C"), with "ExitWhenDone" set, and closes by itself.
# Checks: the WAV files have the lengths of the sounds the MP3 files were made from, the list
# file is empty, the log ends with "Decoded 2 files in h:nn:ss" in CR LF lines, the settings
# file kept ExitWhenDone and holds LastOpenDir, the window was captioned "Dremmit 1.22".
# A screenshot taken during the batch is kept in the build folder (e2e-dremmit.png).
# Usage: dremmit.sh <program folder> <build folder>
set -euo pipefail
bin=${1:?program folder}
build=$(cd "${2:?build folder}" && pwd)
for tool in xvfb-run xclip xdotool sox soxi lame import; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prog="$tmp/Program Files/Dremmit"   # a blank in the path, as on a real desktop
mkdir -p "$prog" "$tmp/in" "$tmp/src"
# The executable is copied, not linked: the program names its side files from its own path.
cp "$bin/Dremmit" "$prog/Dremmit"
for f in skin complete.wav Dremmit.chm Quessel.chm; do
  [ -e "$bin/$f" ] && cp "$bin/$f" "$prog/$f"
done
ln -s "$(command -v lame)" "$prog/utils.exe"
printf '[General]\r\nOutDir=\r\nDelete=0\r\ntmpOutDir=\r\nExitWhenDone=1\r\nPlaySound=0\r\nStayontop=0\r\nAutoOpen=0\r\n' \
  >"$prog/dremmit.ini"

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
tmp=$1 prog=$2 shot=$3 want_bytes=$4
printf '%s\n' "$tmp/in/first take.mp3" "$tmp/in/second.mp3" | xclip -selection clipboard -i
cd "$tmp"
"$prog/Dremmit" -C >"$tmp/stdout.txt" 2>"$tmp/stderr.txt" &
pid=$!
n=0
while kill -0 "$pid" 2>/dev/null && [ $n -lt 1200 ]; do
  sleep 0.05
  if xdotool search --name '^Dremmit 1\.22$' >/dev/null 2>&1; then touch "$tmp/caption.ok"; fi
  out="$tmp/in/second.wav"
  if [ -s "$tmp/in/first take.wav" ] && { [ ! -e "$out" ] || [ "$(stat -c %s "$out")" -lt "$want_bytes" ]; }; then
    import -window root "$tmp/shot.png" 2>/dev/null && cp "$tmp/shot.png" "$shot.part" 2>/dev/null
  fi
  n=$((n + 1))
done
if kill -0 "$pid" 2>/dev/null; then
  echo "Dremmit did not exit by itself within 60 s"
  import -window root "$shot" 2>/dev/null
  kill "$pid"
  exit 1
fi
wait "$pid"
echo "exit status $?" >"$tmp/status.txt"
[ -e "$shot.part" ] && mv "$shot.part" "$shot"
exit 0
EOS
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$tmp/session.sh" "$tmp" "$prog" "$shot" "$want_bytes"
cat "$tmp/status.txt"
grep -q "exit status 0" "$tmp/status.txt"

fail=0
for i in 0 1; do
  wav="$tmp/in/${names[$i]}.wav"
  if [ ! -s "$wav" ]; then echo "missing output: $wav"; fail=1; continue; fi
  got=$(soxi -D "$wav")
  want=$(soxi -D "$tmp/src/${names[$i]}.wav")
  if ! awk -v g="$got" -v w="$want" 'BEGIN { d = g - w; if (d < 0) d = -d; exit !(d < 0.1) }'; then
    echo "length of $wav: $got s, its sound $want s"; fail=1
  fi
done

lst="$prog/Dremmit.lst"
if [ ! -e "$lst" ] || [ -s "$lst" ]; then echo "list file not empty or missing"; fail=1; fi

log="$prog/Dremmit.log"
if [ ! -e "$log" ]; then
  echo "no log"; fail=1
else
  last=$(tr -d '\r' <"$log" | tail -n 1)
  if ! printf '%s' "$last" | grep -Eq '^Decoded 2 files in [0-9]+:[0-5][0-9]:[0-5][0-9]$'; then
    echo "last log line: '$last'"; fail=1
  fi
  lf=$(tr -cd '\n' <"$log" | wc -c)
  crlf=$(grep -c $'\r$' "$log" || true)
  if [ "$lf" -ne "$crlf" ] || [ "$(tail -c 1 "$log" | od -An -tx1 | tr -d ' ')" != 0a ]; then
    echo "log lines do not all end in CR LF"; fail=1
  fi
fi

ini=$(tr -d '\r' <"$prog/dremmit.ini")
grep -qx 'ExitWhenDone=1' <<<"$ini" || { echo "ExitWhenDone not kept: $ini"; fail=1; }
grep -qx 'LastOpenDir=' <<<"$ini" || { echo "no LastOpenDir in the settings: $ini"; fail=1; }
[ -e "$tmp/caption.ok" ] || { echo "no window captioned 'Dremmit 1.22'"; fail=1; }
[ -s "$tmp/stderr.txt" ] && { echo "stderr of the program:"; cat "$tmp/stderr.txt"; }
[ -e "$shot" ] && echo "screenshot: $shot"
exit $fail
