#!/usr/bin/env bash
# Without a usable display scripts/run stops at once (before setting up or building) with exit
# status 1 and a message that names what is needed; with a display, the check lets it go on.
# The programs themselves, started without a display, print the check's first line alone and
# end with exit status 1. Usage: run-without-display.sh [program folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
prog=${1:-}
fail=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
clean=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE)
expect_refusal() {  # what, then the environment for scripts/run
  local what=$1; shift
  local out status
  out=$("${clean[@]}" "$@" timeout 600 bash "$root/scripts/run" 2>&1)
  status=$?
  if [ "$status" -ne 1 ]; then echo "$what: exit status $status, not 1"; fail=1; fi
  for phrase in "desktop session" "xvfb-run"; do
    if ! grep -q "$phrase" <<<"$out"; then echo "$what: the message does not say \"$phrase\":"; echo "$out"; fail=1; fi
  done
}
expect_refusal "no DISPLAY"
expect_refusal "a DISPLAY that does not answer" DISPLAY=:987

# What is wrong, case by case: the environment, then a phrase the reason must hold.
mkdir -p "$tmp/runtime"
cases=(
  "nothing set|neither DISPLAY nor WAYLAND_DISPLAY is set|"
  "an X display that does not answer|the X display \":987\" does not answer|DISPLAY=:987"
  "a Wayland display without its socket|the Wayland display \"wayland-9\" has no socket $tmp/runtime/wayland-9|WAYLAND_DISPLAY=wayland-9 XDG_RUNTIME_DIR=$tmp/runtime"
  "a Wayland socket path that is not there|has no socket $tmp/runtime/gone|WAYLAND_DISPLAY=$tmp/runtime/gone"
  "a Wayland display without XDG_RUNTIME_DIR|XDG_RUNTIME_DIR, the folder of its socket, is not set|WAYLAND_DISPLAY=wayland-0 XDG_RUNTIME_DIR="
  "both, neither answering|has no socket $tmp/runtime/wayland-9 and the X display \":987\" does not answer|WAYLAND_DISPLAY=wayland-9 XDG_RUNTIME_DIR=$tmp/runtime DISPLAY=:987"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what reason environment <<<"$c"
  # shellcheck disable=SC2086
  check=$("${clean[@]}" $environment bash "$root/scripts/check-display" 2>&1)
  status=$?
  first=$(head -n 1 <<<"$check")
  if [ "$status" -ne 1 ]; then echo "check-display, $what: exit status $status, not 1"; fail=1; fi
  if ! grep -qF "$reason" <<<"$first"; then echo "check-display, $what: does not say \"$reason\":"; echo "$check"; fail=1; fi
  [ -n "$prog" ] || continue
  for program in Lorvane Dremmit; do
    # shellcheck disable=SC2086
    out=$(cd "$tmp" && "${clean[@]}" $environment timeout 60 "$prog/$program" 2>&1)
    status=$?
    if [ "$status" -ne 1 ]; then echo "$program, $what: exit status $status, not 1:"; echo "$out"; fail=1; fi
    if [ "$out" != "$first" ]; then
      echo "$program, $what: not the check's one line:"; echo "$out"; echo "but:"; echo "$first"; fail=1
    fi
  done
done
# A Qt platform chosen by hand that cannot open a display: the same line.
if [ -n "$prog" ]; then
  out=$("${clean[@]}" QT_QPA_PLATFORM=xcb timeout 60 "$prog/Lorvane" 2>&1)
  status=$?
  want=$("${clean[@]}" bash "$root/scripts/check-display" 2>&1 | head -n 1)
  if [ "$status" -ne 1 ] || [ "$out" != "$want" ]; then
    echo "QT_QPA_PLATFORM=xcb: exit status $status:"; echo "$out"; fail=1
  fi
fi

# On a display that answers the check passes.
if ! bash "$root/tests/x11/xsession.sh" env -u QT_QPA_PLATFORM bash "$root/scripts/check-display"; then
  echo "the check refused a display that answers"; fail=1
fi
[ "$fail" -eq 0 ] && echo "ok"
exit "$fail"
