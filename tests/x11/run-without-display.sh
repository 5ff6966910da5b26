#!/usr/bin/env bash
# scripts/run without a usable display stops at once (before setting up or building) with exit
# status 1 and a message that names what is needed; with a display, the check lets it go on.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
fail=0
expect_refusal() {  # what, then the environment for scripts/run
  local what=$1; shift
  local out status
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" timeout 600 bash "$root/scripts/run" 2>&1)
  status=$?
  if [ "$status" -ne 1 ]; then echo "$what: exit status $status, not 1"; fail=1; fi
  for phrase in "desktop session" "xvfb-run"; do
    if ! grep -q "$phrase" <<<"$out"; then echo "$what: the message does not say \"$phrase\":"; echo "$out"; fail=1; fi
  done
}
expect_refusal "no DISPLAY"
expect_refusal "a DISPLAY that does not answer" DISPLAY=:987
# On a display that answers the check passes.
if ! bash "$root/tests/x11/xsession.sh" env -u QT_QPA_PLATFORM bash "$root/scripts/check-display"; then
  echo "the check refused a display that answers"; fail=1
fi
[ "$fail" -eq 0 ] && echo "ok"
exit "$fail"
