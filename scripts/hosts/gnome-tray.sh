#!/usr/bin/env bash
# Runs a command in a real GNOME session without a screen: GNOME Shell 43 headless on Wayland
# (its own Xwayland beside it) with the AppIndicator extension, the StatusNotifier host GNOME
# users have. Meant for a throwaway desktop (scripts/desktop-session.sh): the shell keeps its
# settings in a keyfile under $XDG_CONFIG_HOME, and a private bus stands in for the system bus,
# which the shell needs to start at all. The command sees WAYLAND_DISPLAY, QT_QPA_PLATFORM=wayland
# and the Xwayland DISPLAY; the shell's log is $XDG_RUNTIME_DIR/gnome-shell.log.
#
#   gnome-tray.sh COMMAND [ARGUMENT...]
set -euo pipefail
: "${XDG_RUNTIME_DIR:?gnome-tray.sh needs XDG_RUNTIME_DIR (scripts/desktop-session.sh sets one)}"
: "${XDG_DATA_HOME:?}" "${XDG_CONFIG_HOME:?}"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# The system bus: a private daemon of the session kind, empty.
read -r address pid <<<"$(dbus-daemon --config-file=/usr/share/dbus-1/session.conf --fork \
  --nopidfile --print-address=1 --print-pid=1 | tr '\n' ' ')"
pids+=("$pid")
export DBUS_SYSTEM_BUS_ADDRESS="$address"
export GSETTINGS_BACKEND=keyfile
gsettings set org.gnome.shell enabled-extensions "['ubuntu-appindicators@ubuntu.com']"
# No first-start warnings and overview in the way.
mkdir -p "$XDG_DATA_HOME/gnome-shell"
touch "$XDG_DATA_HOME/gnome-shell/lock-warning-shown"
gsettings set org.gnome.shell welcome-dialog-last-shown-version '999' 2>/dev/null || true

log="$XDG_RUNTIME_DIR/gnome-shell.log"
env -u DISPLAY -u WAYLAND_DISPLAY gnome-shell --wayland --headless --virtual-monitor 1600x1000 \
  >"$log" 2>&1 &
pids+=($!)

owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetNameOwner "string:$1" >/dev/null 2>&1
}
# The tray's watcher, owned by the shell itself (not by a panel still on its way out).
shell_owns() {
  local owner
  owner=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.kde.StatusNotifierWatcher \
    2>/dev/null | awk '{print $2}')
  [ "$owner" = "${pids[-1]}" ]
}
for _ in $(seq 300); do
  shell_owns && break
  kill -0 "${pids[-1]}" 2>/dev/null || { tail -20 "$log" >&2; exit 1; }
  sleep 0.1
done
shell_owns || { echo "gnome-tray.sh: the shell has no tray watcher" >&2; exit 1; }
socket=$(cd "$XDG_RUNTIME_DIR" && ls | grep -E '^wayland-[0-9]+$' | head -n1)
display=$(grep -o 'Using public X11 display :[0-9]*' "$log" | grep -o ':[0-9]*' | head -n1 || true)

export WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland DISPLAY="$display"
"$@"
