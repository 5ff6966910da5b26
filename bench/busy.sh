#!/usr/bin/env bash
# Whole runs of Lorvane (start-up included) on the machines users have, against the
# idle-priority shell loop that runs the same lame commands under the same conditions, the two
# sides interleaved (their order alternating from round to round):
#   busy    the run held to two CPUs (as under a user's taskset), a normal-priority busy loop
#           on one of them, as another program at work;
#   onecpu  the run held to one CPU;
#   idle    no limit.
# A bare Qt window that opens and closes at once (bench_window, beside the program folder) is
# timed under the same conditions: the start-up every Qt program pays, which no work of the
# program's can take away; the last column is the ratio with that floor taken off Lorvane.
# Usage: bash bench/busy.sh <program folder> [busy|onecpu|idle] [files] [seconds] [rounds]
#   (defaults: busy, 4 WAVs of 3 s, 3 rounds). Needs xvfb-run, xclip, sox, lame, bc.
# A side that takes more than 300 s is stopped and counted as 300 s.
set -u
bin=$(cd "${1:?program folder}" && pwd)
window=$bin/../bench/bench_window
[ -x "$window" ] || { echo "missing $window: build the benchmarks"; exit 1; }
mode=${2:-busy} files=${3:-4} seconds=${4:-3} rounds=${5:-3}
tmp=$(mktemp -d)
busy=""
trap '[ -n "${KEEP:-}" ] || rm -rf "$tmp"; [ -n "$busy" ] && kill $busy 2>/dev/null' EXIT
first=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
case $mode in
  busy) cpus="$first,$((first + 1))" ;;
  onecpu) cpus="$first" ;;
  *) cpus=$(taskset -pc $$ | sed 's/.*: //') ;;
esac
mkdir -p "$tmp/prog" "$tmp/in" "$tmp/out" "$tmp/ref"
cp "$bin/Lorvane" "$tmp/prog/Lorvane"
cp "$window" "$tmp/window"
for codec in Lame.exe utils.exe; do ln -s "$(command -v lame)" "$tmp/prog/$codec"; done
list=""
for i in $(seq 1 "$files"); do
  sox -n -r 44100 -c 2 -b 16 "$tmp/in/f$i.wav" synth "$seconds" sine $((200 + 7 * i)) vol 0.5
  list="$list$tmp/in/f$i.wav"$'\n'
done
printf '[General]\r\nOutDir=%s/\r\nDelete=0\r\nExitWhenDone=1\r\nPlaySound=0\r\nAutoOpen=0\r\n' "$tmp/out" >"$tmp/ini"
for i in $(seq 1 "$files"); do
  echo "chrt -i 0 lame --quiet -b 128 -m j '$tmp/in/f$i.wav' '$tmp/ref/f$i.mp3' || exit 1"
done >"$tmp/loop.sh"
# One side, timed, inside the X session: Lorvane with -C on the clipboard list, or the loop.
cat >"$tmp/side.sh" <<'INNER'
tmp=$1 side=$2 list=$3
start=$(date +%s.%N)
if [ "$side" = loop ]; then
  rm -f "$tmp/ref/"*.mp3
  timeout 300 bash "$tmp/loop.sh"
elif [ "$side" = window ]; then
  timeout 300 "$tmp/window" >/dev/null 2>&1
else
  rm -f "$tmp/out/"*.mp3 "$tmp/prog/Lorvane.lst" "$tmp/prog/Lorvane.log"
  cp "$tmp/ini" "$tmp/prog/lorvane.ini"
  printf '%s' "$list" | xclip -selection clipboard -i
  timeout 300 "$tmp/prog/Lorvane" -C >"$tmp/lorvane.out" 2>&1
fi
end=$(date +%s.%N)
echo "$end - $start" | bc >"$tmp/time.$side"
INNER
if [ "$mode" = busy ]; then
  taskset -c "$first" sh -c 'while :; do :; done' &
  busy=$!
fi
echo "mode $mode: CPUs $cpus, $files WAVs of $seconds s, $rounds rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
sum_l=0 sum_p=0 sum_w=0
for r in $(seq 1 "$rounds"); do
  for s in 0 1; do
    if [ $(((s + r) % 2)) -eq 0 ]; then side=loop; else side=lorvane; fi
    taskset -c "$cpus" xvfb-run -a bash "$tmp/side.sh" "$tmp" "$side" "$list"
  done
  taskset -c "$cpus" xvfb-run -a bash "$tmp/side.sh" "$tmp" window "$list"
  l=$(cat "$tmp/time.loop") p=$(cat "$tmp/time.lorvane") w=$(cat "$tmp/time.window")
  done_files=$(ls "$tmp/out/"*.mp3 2>/dev/null | wc -l)
  printf 'round %d: loop %.2f s, Lorvane %.2f s (%d of %d encoded), bare window %.2f s, ratio %.3f, less the window %.3f\n' \
    "$r" "$l" "$p" "$done_files" "$files" "$w" "$(echo "$p / $l" | bc -l)" "$(echo "($p - $w) / $l" | bc -l)"
  sum_l=$(echo "$sum_l + $l" | bc -l) sum_p=$(echo "$sum_p + $p" | bc -l) sum_w=$(echo "$sum_w + $w" | bc -l)
done
printf 'sums: loop %.2f s, Lorvane %.2f s, bare window %.2f s, ratio %.3f, less the window %.3f; load: %s\n' \
  "$sum_l" "$sum_p" "$sum_w" "$(echo "$sum_p / $sum_l" | bc -l)" "$(echo "($sum_p - $sum_w) / $sum_l" | bc -l)" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
