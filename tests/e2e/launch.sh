#!/usr/bin/env bash
# End to end: each program, in a program folder whose path holds a double quote, a backslash
# and blanks, started through a launcher that leaves SIGCHLD ignored and blocked and SIGPIPE
# ignored, converts one real file with the real lame ("-C", "Delete source" and "ExitWhenDone"
# set) and closes by itself.
# Checks: the output decodes to the input's length, the source is deleted, the log ends with
# the one-file line, and the codec started with default signal dispositions and an empty mask.
# Usage: launch.sh <program folder> <build folder>
set -euo pipefail
bin=$(cd "${1:?program folder}" && pwd)
for tool in xvfb-run xclip sox soxi lame perl; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

# run <program> <input> <output> <last log line>
run() {
  local name=$1 input=$2 output=$3 want=$4
  local prog="$tmp/$name/Tom \"T\" \\ Programs"
  mkdir -p "$prog"
  cp "$bin/$name" "$prog/$name"
  # The codec notes the signal state it started with, then is the real lame.
  cat >"$prog/utils.exe" <<'EOF'
#!/bin/sh
# Read with builtins only: the shell blocks signals while it waits for a child.
while read -r key value; do
  case $key in SigIgn:|SigBlk:) echo "$key $value" ;; esac
done </proc/self/status >"${0%/*}/codec-signals.txt"
exec lame "$@"
EOF
  chmod +x "$prog/utils.exe"
  local ini
  ini=$(printf '%s' "$name" | tr 'A-Z' 'a-z').ini
  printf '[General]\r\nOutDir=\r\nDelete=1\r\ntmpOutDir=\r\nExitWhenDone=1\r\nPlaySound=0\r\nStayontop=0\r\nAutoOpen=0\r\n' \
    >"$prog/$ini"
  cat >"$tmp/session.sh" <<'EOF'
set -u
prog=$1 name=$2 input=$3 out=$4
printf '%s\n' "$input" | xclip -selection clipboard -i
# The launcher: what a parent can leave behind across exec.
perl -MPOSIX -e '
  POSIX::sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGCHLD)) or die;
  $SIG{CHLD} = "IGNORE"; $SIG{PIPE} = "IGNORE";
  exec { $ARGV[0] } @ARGV or die "exec: $!";' "$prog/$name" -C >"$out/stdout.txt" 2>"$out/stderr.txt" &
pid=$!
n=0
while kill -0 "$pid" 2>/dev/null && [ $n -lt 600 ]; do sleep 0.1; n=$((n + 1)); done
if kill -0 "$pid" 2>/dev/null; then
  echo "$name did not exit by itself within 60 s"
  kill "$pid"
  exit 1
fi
wait "$pid"
echo "exit status $?" >"$out/status.txt"
EOF
  mkdir -p "$tmp/$name/out"
  timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$tmp/session.sh" "$prog" "$name" "$input" "$tmp/$name/out" || true
  if ! grep -q "exit status 0" "$tmp/$name/out/status.txt" 2>/dev/null; then
    echo "$name: $(cat "$tmp/$name/out/status.txt" 2>/dev/null || echo 'no exit status')"; fail=1
  fi
  if [ ! -s "$output" ]; then echo "$name: missing output $output"; fail=1; fi
  if [ -e "$input" ]; then echo "$name: the source was kept: the run was not booked as done"; fail=1; fi
  local last=""
  [ -e "$prog/$name.log" ] && last=$(tr -d '\r' <"$prog/$name.log" | tail -n 1)
  if ! printf '%s' "$last" | grep -Eq "^$want [0-9]+:[0-5][0-9]:[0-5][0-9]\$"; then
    echo "$name: last log line: '$last'"; fail=1
  fi
  # glibc's posix_spawn leaves its two internal signals (32, 33) ignored in every child.
  local ign blk
  ign=$(awk '/^SigIgn:/ { print $2 }' "$prog/codec-signals.txt" 2>/dev/null || true)
  blk=$(awk '/^SigBlk:/ { print $2 }' "$prog/codec-signals.txt" 2>/dev/null || true)
  if [ -z "$ign" ] || [ $((16#$ign & ~16#180000000)) -ne 0 ] || [ $((16#${blk:-1})) -ne 0 ]; then
    echo "$name: the codec started with SigIgn=$ign SigBlk=$blk"; fail=1
  fi
  if [ $fail -ne 0 ] && [ -s "$tmp/$name/out/stderr.txt" ]; then
    echo "stderr of $name:"; cat "$tmp/$name/out/stderr.txt"
  fi
}

mkdir -p "$tmp/in"
sox -n -r 44100 -c 2 -b 16 "$tmp/in/tone.wav" synth 3 sine 440 vol 0.5
cp "$tmp/in/tone.wav" "$tmp/in/keep.wav"
run Lorvane "$tmp/in/tone.wav" "$tmp/in/tone.mp3" "Encoded one file in"
run Dremmit "$tmp/in/tone.mp3" "$tmp/in/tone.wav" "Decoded one file in"
if [ -s "$tmp/in/tone.wav" ]; then
  got=$(soxi -D "$tmp/in/tone.wav")
  want=$(soxi -D "$tmp/in/keep.wav")
  if ! awk -v g="$got" -v w="$want" 'BEGIN { d = g - w; if (d < 0) d = -d; exit !(d < 0.1) }'; then
    echo "length after encoding and decoding: $got s, input $want s"; fail=1
  fi
fi
exit $fail
