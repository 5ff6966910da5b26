#!/usr/bin/env bash
# End to end: Lorvane in a program folder of its own, under Xvfb, encodes three real WAV files
# that it finds on the clipboard ("-C"), with "ExitWhenDone" set, and closes by itself.
# Checks: the MP3 files decode to the inputs' length, the list file is empty, the log ends
# with "Encoded 3 files in h:nn:ss", the settings file was written back. A screenshot taken during the batch is kept in the build
# folder (e2e-lorvane.png).
# Usage: lorvane.sh <program folder> <build folder>
set -euo pipefail
bin=$(cd "${1:?program folder}" && pwd)
build=$(cd "${2:?build folder}" && pwd)
for tool in xvfb-run xclip sox soxi lame import; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prog="$tmp/Program Files/Lorvane"   # a blank in the path, as on a real desktop
mkdir -p "$prog" "$tmp/in"
# The executable is copied, not linked: the program names its side files from its own path.
# The codec links are copied as links.
cp "$bin/Lorvane" "$prog/Lorvane"
for f in Lame.exe utils.exe skin complete.wav Lorvane.chm; do
  if [ -e "$bin/$f" ]; then cp -P "$bin/$f" "$prog/$f"; fi
done
[ -e "$prog/utils.exe" ] || { echo "no utils.exe in $bin"; exit 1; }
# With a settings file present the program runs utils.exe.
printf '[General]\r\nOutDir=\r\nDelete=0\r\ntmpOutDir=\r\nExitWhenDone=1\r\nPlaySound=0\r\nStayontop=0\r\nAutoOpen=0\r\n' \
  >"$prog/lorvane.ini"

lengths=(30 40 60)   # long enough for a screenshot during the batch
names=("first take.wav" "second.wav" "third.wav")
for i in 0 1 2; do
  sox -n -r 44100 -c 2 -b 16 "$tmp/in/${names[$i]}" synth "${lengths[$i]}" sine $((300 + 200 * i)) vol 0.5
done

shot="$build/e2e-lorvane.png"
rm -f "$shot"
cat >"$tmp/session.sh" <<'EOF'
#!/usr/bin/env bash
# Runs inside the X session: clipboard, program, screenshots.
set -u
tmp=$1 prog=$2 shot=$3
printf '%s\n' "$tmp/in/first take.wav" "$tmp/in/second.wav" "$tmp/in/third.wav" |
  xclip -selection clipboard -i
cd "$tmp"
"$prog/Lorvane" -C >"$tmp/stdout.txt" 2>"$tmp/stderr.txt" &
pid=$!
# One screenshot during the batch: the first output is being written, the third is not.
n=0
while kill -0 "$pid" 2>/dev/null && [ $n -lt 600 ]; do
  sleep 0.1
  if [ ! -e "$shot" ] && [ -s "$tmp/in/first take.mp3" ] && [ ! -s "$tmp/in/third.mp3" ]; then
    import -window root "$shot" 2>/dev/null
  fi
  n=$((n + 1))
done
if kill -0 "$pid" 2>/dev/null; then
  echo "Lorvane did not exit by itself within 60 s"
  import -window root "$shot" 2>/dev/null
  kill "$pid"
  exit 1
fi
wait "$pid"
echo "exit status $?" >"$tmp/status.txt"
exit 0
EOF
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$tmp/session.sh" "$tmp" "$prog" "$shot"
cat "$tmp/status.txt"
grep -q "exit status 0" "$tmp/status.txt"

fail=0
for i in 0 1 2; do
  mp3="$tmp/in/${names[$i]%.wav}.mp3"
  if [ ! -s "$mp3" ]; then echo "missing output: $mp3"; fail=1; continue; fi
  lame --quiet --decode "$mp3" "$tmp/dec$i.wav"
  got=$(soxi -D "$tmp/dec$i.wav")
  want=$(soxi -D "$tmp/in/${names[$i]}")
  if ! awk -v g="$got" -v w="$want" 'BEGIN { d = g - w; if (d < 0) d = -d; exit !(d < 0.1) }'; then
    echo "length of $mp3: $got s, input $want s"; fail=1
  fi
done

lst="$prog/Lorvane.lst"
if [ ! -e "$lst" ] || [ -s "$lst" ]; then echo "list file not empty or missing"; fail=1; fi

log="$prog/Lorvane.log"
if [ ! -e "$log" ]; then
  echo "no log"; fail=1
else
  last=$(tr -d '\r' <"$log" | tail -n 1)
  if ! printf '%s' "$last" | grep -Eq '^Encoded 3 files in [0-9]+:[0-5][0-9]:[0-5][0-9]$'; then
    echo "last log line: '$last'"; fail=1
  fi
  # Every line ends with CR LF.
  lf=$(tr -cd '\n' <"$log" | wc -c)
  crlf=$(grep -c $'\r$' "$log" || true)
  if [ "$lf" -ne "$crlf" ] || [ "$(tail -c 1 "$log" | od -An -tx1 | tr -d ' ')" != 0a ]; then
    echo "log lines do not all end in CR LF"; fail=1
  fi
fi
# The settings were written back on closing, with the window's placement.
ini="$prog/lorvane.ini"
grep -q '^ExitWhenDone=1' "$ini" || { echo "settings file lost ExitWhenDone=1"; fail=1; }
grep -qi '^\[Form\]' "$ini" || { echo "settings file has no [Form] section"; fail=1; }
if [ $fail -ne 0 ] && [ -s "$tmp/stderr.txt" ]; then echo "stderr of the program:"; cat "$tmp/stderr.txt"; fi
[ -e "$shot" ] && echo "screenshot: $shot"
exit $fail
