#!/usr/bin/env bash
# End to end: each program, in a program folder whose path holds a double quote, a backslash
# and blanks, started through a launcher that leaves SIGCHLD ignored and blocked and SIGPIPE
# ignored, converts one real file with the real lame ("-C", "Delete source" and "ExitWhenDone"
# set) and closes by itself.
# Checks: the output decodes to the input's length, the source is deleted, the log ends with
# the one-file line, and the codec started with default signal dispositions and an empty mask.
# Usage: launch.sh <program folder> <build folder>
set -euo pipefail
source "$(dirname "$0")/common.sh"
e2e_setup "$@" perl
fail=0

cat >"$tmp/session.sh" <<'EOF_SESSION'
#!/usr/bin/env bash
# Runs inside the X session: clipboard, the launcher, the program.
set -u
source "$1"
tmp=$2 prog=$3 name=$4 input=$5
printf '%s\n' "$input" | xclip -selection clipboard -i
# The launcher: what a parent can leave behind across exec.
perl -MPOSIX -e '
  POSIX::sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGCHLD)) or die;
  $SIG{CHLD} = "IGNORE"; $SIG{PIPE} = "IGNORE";
  exec { $ARGV[0] } @ARGV or die "exec: $!";' "$prog/$name" -C >"$tmp/stdout.txt" 2>"$tmp/stderr.txt" &
no_tick() { :; }
wait_for_exit $! "$name" no_tick "$tmp/launch-$name.png"
exit 0
EOF_SESSION

# run <program> <input> <output> <last log line>
run() {
  local name=$1 input=$2 output=$3 want=$4
  prog="$tmp/$name/Tom \"T\" \\ Programs"
  copy_program "$name" "$prog"
  # The codec notes the signal state it started with, then is the real lame.
  cat >"$prog/utils.exe" <<'EOF_CODEC'
#!/bin/sh
# Read with builtins only: the shell blocks signals while it waits for a child.
while read -r key value; do
  case $key in SigIgn:|SigBlk:) echo "$key $value" ;; esac
done </proc/self/status >"${0%/*}/codec-signals.txt"
exec lame "$@"
EOF_CODEC
  chmod +x "$prog/utils.exe"
  local ini
  ini=$(printf '%s' "$name" | tr 'A-Z' 'a-z').ini
  write_settings "$prog/$ini"
  sed -i 's/^Delete=0/Delete=1/' "$prog/$ini"
  run_session "$tmp/session.sh" "$tmp" "$prog" "$name" "$input" || fail=1
  if [ ! -s "$output" ]; then echo "$name: missing output $output"; fail=1; fi
  if [ -e "$input" ]; then echo "$name: the source was kept: the run was not booked as done"; fail=1; fi
  check_log "$prog/$name.log" "^$want [0-9]+:[0-5][0-9]:[0-5][0-9]\$" || fail=1
  # glibc's posix_spawn leaves its two internal signals (32, 33) ignored in every child.
  local ign blk
  ign=$(awk '/^SigIgn:/ { print $2 }' "$prog/codec-signals.txt" 2>/dev/null || true)
  blk=$(awk '/^SigBlk:/ { print $2 }' "$prog/codec-signals.txt" 2>/dev/null || true)
  if [ -z "$ign" ] || [ $((16#$ign & ~16#180000000)) -ne 0 ] || [ $((16#${blk:-1})) -ne 0 ]; then
    echo "$name: the codec started with SigIgn=$ign SigBlk=$blk"; fail=1
  fi
  if [ $fail -ne 0 ] && [ -s "$tmp/stderr.txt" ]; then
    echo "stderr of $name:"; cat "$tmp/stderr.txt"
  fi
}

sox -n -r 44100 -c 2 -b 16 "$tmp/in/tone.wav" synth 3 sine 440 vol 0.5
cp "$tmp/in/tone.wav" "$tmp/in/keep.wav"
run Lorvane "$tmp/in/tone.wav" "$tmp/in/tone.mp3" "Encoded one file in"
run Dremmit "$tmp/in/tone.mp3" "$tmp/in/tone.wav" "Decoded one file in"
if [ -s "$tmp/in/tone.wav" ]; then check_length "$tmp/in/tone.wav" "$tmp/in/keep.wav" || fail=1; fi
exit $fail
