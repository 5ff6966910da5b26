#!/usr/bin/env bash
# Runs a command on an X display of its own: a fresh Xvfb with no window manager and no tray
# host, the Qt programs on its xcb platform. The server reports its display number itself, so
# parallel runs never race for one. Usage: xsession.sh command [args...]
set -euo pipefail
command -v Xvfb >/dev/null || { echo "missing tool: Xvfb (package xvfb)"; exit 1; }
dir=$(mktemp -d)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
read -r number <"$dir/display" || { echo "Xvfb did not start:"; cat "$dir/xvfb.log"; exit 1; }
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
