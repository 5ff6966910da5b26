# The set-up, the waiting and the checks the end-to-end scripts share. Sourced by them (and by
# their X sessions); not a test of its own.

e2e_common=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/common.sh

# The ceiling of every wait, in seconds: only a hang takes so long. The codec runs at idle
# priority, so on a busy machine it waits its turn. Exported for the session scripts.
export E2E_HANG=${E2E_HANG:-300}

# From the script's arguments <program folder> <build folder>: sets bin and build, checks
# that xvfb-run, xclip, sox, soxi, lame, import and the extra tools given are installed, and
# makes the temporary folder $tmp, removed on exit.
e2e_setup() {
  bin=$(cd "${1:?program folder}" && pwd)
  build=$(cd "${2:?build folder}" && pwd)
  shift 2
  local tool
  for tool in xvfb-run xclip sox soxi lame import "$@"; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
  done
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/in"
}

# Makes the program folder $2 with a copy of program $1 and of those side files $3... the
# build has. The executable is copied, not linked: the program names its side files from its
# own path. Links (the codec) are copied as links.
copy_program() {
  local name=$1 folder=$2 f
  shift 2
  mkdir -p "$folder"
  cp "$bin/$name" "$folder/$name"
  for f in "$@"; do
    if [ -e "$bin/$f" ]; then cp -P "$bin/$f" "$folder/$f"; fi
  done
}

# Sets prog to a program folder of its own for program $1, under a path with a blank as on a
# real desktop, with a copy of the program and of those side files $2... the build has.
make_program_folder() {
  local name=$1
  shift
  prog="$tmp/Program Files/$name"
  copy_program "$name" "$prog" "$@"
}

# Writes the settings file $1: ExitWhenDone on, no sound, no output folder, CR LF lines.
write_settings() {
  printf '[General]\r\nOutDir=\r\nDelete=0\r\ntmpOutDir=\r\nExitWhenDone=1\r\nPlaySound=0\r\nStayontop=0\r\nAutoOpen=0\r\n' \
    >"$1"
}

# Runs the session script $1 in an X session of its own with the arguments $2...; the script
# gets this file's path first, to source it. Fails unless the session wrote "exit status 0".
run_session() {
  local session=$1
  shift
  rm -f "$tmp/status.txt"
  timeout $((E2E_HANG + 60)) xvfb-run -a -s "-screen 0 1280x1024x24" bash "$session" "$e2e_common" "$@"
  cat "$tmp/status.txt" 2>/dev/null || echo "the session wrote no exit status"
  grep -q "exit status 0" "$tmp/status.txt" 2>/dev/null
}

# Inside the session: waits up to $E2E_HANG s for the program $2 (process $1) to exit by
# itself, running the command $3 every 50 ms meanwhile. A program still running then is
# photographed into $4 and killed, and the session fails; else its exit status goes to
# $tmp/status.txt.
wait_for_exit() {
  local pid=$1 name=$2 tick=$3 shot=$4 status
  local deadline=$((SECONDS + E2E_HANG))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    sleep 0.05
    "$tick"
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$name did not exit by itself within $E2E_HANG s"
    import -window root "$shot" 2>/dev/null
    kill "$pid"
    exit 1
  fi
  wait "$pid" && status=0 || status=$?
  echo "exit status $status" >"$tmp/status.txt"
}

# Whether the sound file $1 lasts as long as $2 (within 0.1 s); says so when not.
check_length() {
  local got want
  got=$(soxi -D "$1")
  want=$(soxi -D "$2")
  if ! awk -v g="$got" -v w="$want" 'BEGIN { d = g - w; if (d < 0) d = -d; exit !(d < 0.1) }'; then
    echo "length of $1: $got s, expected $want s (as $2)"
    return 1
  fi
}

# Whether the list file $1 exists and is empty.
check_empty_list_file() {
  if [ ! -e "$1" ] || [ -s "$1" ]; then echo "list file not empty or missing"; return 1; fi
}

# Whether the log $1 ends with a line matching the extended pattern $2 and every one of its
# lines ends with CR LF.
check_log() {
  local log=$1 pattern=$2 last lf crlf
  if [ ! -e "$log" ]; then echo "no log"; return 1; fi
  last=$(tr -d '\r' <"$log" | tail -n 1)
  if ! printf '%s' "$last" | grep -Eq "$pattern"; then
    echo "last log line: '$last'"
    return 1
  fi
  lf=$(tr -cd '\n' <"$log" | wc -c)
  crlf=$(grep -c $'\r$' "$log" || true)
  if [ "$lf" -ne "$crlf" ] || [ "$(tail -c 1 "$log" | od -An -tx1 | tr -d ' ')" != 0a ]; then
    echo "log lines do not all end in CR LF"
    return 1
  fi
}

# Runs program $1 on the clipboard's lines in file $3 ("-C") in an X session of its own until
# the question that ends a batch with errors shows ("warning"), keeps a screenshot of it in
# $2 and ends the program there: the files the batch left are then the caller's to check. A
# command $4, when given, runs in the background beside the program.
run_until_question() {
  local program=$1 shot=$2 lines=$3 hook=${4:-}
  local session
  session=$(mktemp)
  cat >"$session" <<'EOS'
#!/usr/bin/env bash
set -u
program=$1 shot=$2 lines=$3 hook=$4
xclip -selection clipboard -i <"$lines"
"$program" -C >/dev/null 2>&1 &
pid=$!
[ -n "$hook" ] && bash -c "$hook" &
deadline=$((SECONDS + E2E_HANG))
while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
  if xdotool search --name '^warning$' >/dev/null 2>&1; then
    sleep 0.5
    import -window root "$shot" 2>/dev/null
    kill "$pid"
    wait "$pid" 2>/dev/null
    echo "question shown"
    exit 0
  fi
  sleep 0.05
done
kill "$pid" 2>/dev/null
echo "no question within $E2E_HANG s"
exit 1
EOS
  timeout $((E2E_HANG + 60)) xvfb-run -a -s "-screen 0 1280x1024x24" bash "$session" "$program" "$shot" "$lines" "$hook"
  local status=$?
  rm -f "$session"
  return $status
}

# Seconds of sound in a WAV file, or "none".
wav_seconds() { [ -s "$1" ] && soxi -D "$1" 2>/dev/null || echo none; }

# Whether two lengths in seconds differ by less than a tenth.
same_length() { awk -v g="$1" -v w="$2" 'BEGIN { d = g - w; if (d < 0) d = -d; exit !(d < 0.1) }'; }
