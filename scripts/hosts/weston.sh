#!/usr/bin/env bash
# Runs a command on weston 10, a real Wayland compositor without xdg-activation, inside the
# throwaway desktop of desktop-session.sh: weston runs as a window of its Xvfb display (the X11
# backend, drawn with pixman), which gives its seat a keyboard and a pointer. (Its headless
# backend has a seat with neither, and Qt 6.4's Wayland client crashes at the first text field
# there, in QWaylandInputDevice::textInput: no real session is like that.) The command sees
# WAYLAND_DISPLAY and QT_QPA_PLATFORM=wayland, and no X display. Exits 77 (a skipped test) where
# weston cannot start on this machine, saying what was tried.
set -euo pipefail

if ! command -v weston >/dev/null; then
  echo "weston host: weston is not installed (scripts/setup.sh installs it)" >&2
  exit 77
fi
scratch=$(mktemp -d "${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/weston-host.XXXXXX")
weston_pid=
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

socket=lumora-weston-$$
# No configuration of the machine's: an empty file of its own.
: >"$scratch/weston.ini"
env -u WAYLAND_DISPLAY weston --backend=x11-backend.so --use-pixman --socket="$socket" \
  --width=1600 --height=1000 --idle-time=0 --config="$scratch/weston.ini" \
  --log="$scratch/weston.log" >/dev/null 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -S "$XDG_RUNTIME_DIR/$socket" ]; then
  echo "weston host: 'weston --backend=x11-backend.so' did not come up; its log:" >&2
  tail -n 30 "$scratch/weston.log" >&2 || true
  exit 77
fi

export WAYLAND_DISPLAY=$socket
unset DISPLAY
export QT_QPA_PLATFORM=wayland
export LUMORA_HOST=weston
set +e
"$@"
status=$?
set -e
exit $status
