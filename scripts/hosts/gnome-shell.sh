#!/usr/bin/env bash
# Runs a command on a real GNOME desktop: headless GNOME Shell 43 on Wayland (with its own
# Xwayland), its own notification server, the AppIndicator extension as tray host and the test
# probe extension (tests/hosts/gnome-shell), inside the throwaway desktop of desktop-session.sh.
# The command sees WAYLAND_DISPLAY, DISPLAY (the shell's Xwayland) and QT_QPA_PLATFORM=wayland.
# Exits 77 (a skipped test) where the shell cannot start on this machine, saying what was tried.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

if ! command -v gnome-shell >/dev/null || ! command -v gjs >/dev/null; then
  echo "gnome-shell host: gnome-shell or gjs is not installed (scripts/setup.sh installs them)" >&2
  exit 77
fi
scratch=$(mktemp -d "${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/gnome-host.XXXXXX")
shell_pid=
system_pid=
notifications_pid=
cleanup() {
  [ -n "$notifications_pid" ] && kill "$notifications_pid" 2>/dev/null || true
  [ -n "$shell_pid" ] && kill "$shell_pid" 2>/dev/null && wait "$shell_pid" 2>/dev/null || true
  [ -n "$system_pid" ] && kill "$system_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The shell aborts at start unless something answers on the system bus: a private one of its own.
dbus-daemon --session --nofork --address="unix:path=$scratch/system_bus" \
  >/dev/null 2>&1 &
system_pid=$!
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$scratch/system_bus"

# Settings in a key file of the throwaway home: the two extensions on, nothing from the machine.
export GSETTINGS_BACKEND=keyfile
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings" "$XDG_DATA_HOME/gnome-shell/extensions" \
  "$XDG_DATA_HOME/applications"
cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<'KEYS'
[org/gnome/shell]
enabled-extensions=['lumora-test@lumora.app', 'ubuntu-appindicators@ubuntu.com']
disable-user-extensions=false
welcome-dialog-last-shown-version='999'
KEYS
cp -r "$here/tests/hosts/gnome-shell/lumora-test@lumora.app" "$XDG_DATA_HOME/gnome-shell/extensions/"
touch "$XDG_DATA_HOME/gnome-shell/lock-warning-shown"
# The program's desktop entry, by which the shell names its windows and notifications.
cp "$here/packaging/app.lumora.Lumora.desktop" "$XDG_DATA_HOME/applications/"
# GLib takes an entry only where its Exec is found on PATH: the built program's folder is put there.
PATH="$(cd "$(dirname "$1")" && pwd):$PATH"
export PATH

socket=lumora-wayland-$$
log="$scratch/shell.log"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  gnome-shell --wayland --headless --virtual-monitor 1600x1000 --wayland-display "$socket" \
  >"$log" 2>&1 &
shell_pid=$!

owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
pid_of() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetConnectionUnixProcessID "string:$1" 2>/dev/null |
    sed -n 's/.*uint32 //p' || true
}
# Ready when the probe answers and the shell's own notification service (a gjs process that the
# shell has the bus start, or that is started here where the bus cannot: the test desktop's bus
# starts nothing of the machine's) serves
# org.freedesktop.Notifications: no other server on the machine may stand in for it.
ready=
for i in $(seq 300); do
  if ! kill -0 "$shell_pid" 2>/dev/null; then break; fi
  if owned app.lumora.TestShell; then
    if [ -z "$notifications_pid" ] && ! owned org.gnome.Shell.Notifications; then
      gjs /usr/share/gnome-shell/org.gnome.Shell.Notifications >>"$log" 2>&1 &
      notifications_pid=$!
    fi
    gnome=$(pid_of org.gnome.Shell.Notifications)
    if [ -n "$gnome" ] && [ "$gnome" = "$(pid_of org.freedesktop.Notifications)" ]; then
      ready=1
      break
    fi
  fi
  sleep 0.1
done
if [ -z "$ready" ]; then
  echo "gnome-shell host: 'gnome-shell --wayland --headless --virtual-monitor' with its notification service did not come up; its log:" >&2
  tail -n 30 "$log" >&2
  exit 77
fi
display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$log" | head -n1)

export WAYLAND_DISPLAY=$socket
[ -n "$display" ] && export DISPLAY=$display
export QT_QPA_PLATFORM=wayland
export LUMORA_HOST=gnome-shell
export LUMORA_HOST_LOG=$log
set +e
"$@"
status=$?
set -e
exit $status
