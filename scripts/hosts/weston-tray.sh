#!/usr/bin/env bash
# Runs a command on a real Wayland compositor without a screen: weston 10's headless backend with
# its desktop shell, started here with its socket in $XDG_RUNTIME_DIR and ended with the command.
# The command sees WAYLAND_DISPLAY and QT_QPA_PLATFORM=wayland (and no X display). weston has no
# xdg-activation: what a window may do there is what any compositor allows without a token. Its
# headless backend has no seat (no keyboard, no pointer), so no window there ever has the focus;
# and Qt 6.4's Wayland input method dereferences the missing seat as soon as a text field is made,
# so the command runs without an input method (QT_IM_MODULE=none).
#
#   weston-tray.sh COMMAND [ARGUMENT...]
set -euo pipefail
: "${XDG_RUNTIME_DIR:?weston-tray.sh needs XDG_RUNTIME_DIR (scripts/desktop-session.sh sets one)}"

socket="lumora-weston-$$"
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --width=1600 \
  --height=1000 >"$XDG_RUNTIME_DIR/$socket.log" 2>&1 &
weston_pid=$!
trap 'kill "$weston_pid" 2>/dev/null || true; wait "$weston_pid" 2>/dev/null || true' EXIT
for _ in $(seq 200); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || { cat "$XDG_RUNTIME_DIR/$socket.log" >&2; exit 1; }
  sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || { echo "weston-tray.sh: no socket" >&2; exit 1; }

export WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland QT_IM_MODULE=none
unset DISPLAY
"$@"
