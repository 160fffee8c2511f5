#!/usr/bin/env bash
# Runs a command inside a throwaway desktop and tears the desktop down when it ends:
#
#   bash scripts/desktop-session.sh COMMAND [ARGUMENT...]
#
# The desktop is hermetic: a private dbus-daemon with a configuration of its own whose service
# folders hold only what the desktop and the tests put there (nothing the machine has installed,
# such as a notification server, a portal or the keyring's prompter, can be activated into it),
# a fresh gnome-keyring with an unlocked login collection, and an Xvfb display, all with their
# state in a scratch folder. It may also be started under dbus-run-session (the outer bus is then
# left unused). Its status is the command's.
#
# The command sees:
#   HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR   fresh folders
#   XDG_CONFIG_DIRS                 one empty folder (no settings of the machine's)
#   GSETTINGS_BACKEND=memory        GSettings start from their schemas' defaults in each process
#   DBUS_SESSION_BUS_ADDRESS        the private bus
#   GNOME_KEYRING_CONTROL           the keyring's control folder
#   DISPLAY, QT_QPA_PLATFORM=xcb, QT_QUICK_BACKEND=software
#   LUMORA_DESKTOP_SERVICES         the bus's own service folder: a test may write a .service file
#                                   there to make a name activatable (the bus rereads it on a miss)
#   LUMORA_DESKTOP_BUS_CONFIG       a configuration for one more bus just as closed, for a test that
#                                   needs a session bus of its own:
#                                   dbus-run-session --config-file="$LUMORA_DESKTOP_BUS_CONFIG" -- ...
#   LUMORA_DESKTOP_LOG              the file that the desktop's own programs write their output to
#   LUMORA_DESKTOP_SCRATCH          the scratch folder (removed at the end)
#
# It reads:
#   LUMORA_DESKTOP_LOG              where that output goes (default: desktop.log in the build
#                                   folder, ${LUMORA_BUILD:-build}); appended to, never truncated
#   LUMORA_DESKTOP_SERVICE_DIRS     more service folders for the bus, separated by ":"
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumora-desktop.XXXXXX")
log=${LUMORA_DESKTOP_LOG:-${LUMORA_BUILD:-$here/build}/desktop.log}
mkdir -p "$(dirname "$log")"
log=$(cd "$(dirname "$log")" && pwd)/$(basename "$log")
export LUMORA_DESKTOP_LOG=$log LUMORA_DESKTOP_SCRATCH=$scratch

xvfb_pid=
keyring_pid=
bus_pid=
cleanup() {
  # The bus first: the services it started lose it and end, while the display is still there to
  # say goodbye to.
  [ -n "$keyring_pid" ] && kill "$keyring_pid" 2>/dev/null || true
  if [ -n "$bus_pid" ]; then
    kill "$bus_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$bus_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "== $(date -u +%FT%TZ) desktop for: $*" >>"$log"

export HOME="$scratch/home"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$scratch/run"
export XDG_CONFIG_DIRS="$scratch/etc/xdg"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_DIRS"
chmod 700 "$XDG_RUNTIME_DIR"

# The display first, so that what the bus starts can be given it.
exec 5>"$scratch/display"
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp >>"$log" 2>&1 &
xvfb_pid=$!
exec 5>&-
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "desktop-session: Xvfb did not start (see $log)" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$scratch/display")"

# The bus. Its one service of the desktop's own is the accessibility bus, which assistive
# technology and the accessibility tests bring up by activation, as a desktop session does.
services="$scratch/services"
mkdir -p "$services"
export LUMORA_DESKTOP_SERVICES=$services
if [ -x /usr/libexec/at-spi-bus-launcher ]; then
  printf '[D-BUS Service]\nName=org.a11y.Bus\nExec=/usr/libexec/at-spi-bus-launcher\n' \
    >"$services/org.a11y.Bus.service"
fi
xml() { sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g' <<<"$1"; }
# busconfig <listen address>: the configuration, with no service folder but those named here.
busconfig() {
  cat <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>$(xml "$1")</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$(xml "$services")</servicedir>
EOF
  IFS=: read -r -a extra <<<"${LUMORA_DESKTOP_SERVICE_DIRS:-}"
  for dir in "${extra[@]}"; do
    [ -n "$dir" ] && echo "  <servicedir>$(xml "$dir")</servicedir>"
  done
  cat <<'EOF'
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <limit name="service_start_timeout">120000</limit>
  <limit name="auth_timeout">240000</limit>
  <limit name="max_completed_connections">100000</limit>
  <limit name="max_incomplete_connections">10000</limit>
  <limit name="max_connections_per_user">100000</limit>
  <limit name="max_pending_service_starts">10000</limit>
  <limit name="max_names_per_connection">50000</limit>
  <limit name="max_match_rules_per_connection">50000</limit>
  <limit name="max_replies_per_connection">50000</limit>
</busconfig>
EOF
}
busconfig "unix:path=$scratch/bus" >"$scratch/bus.conf"
busconfig "unix:dir=$scratch" >"$scratch/bus-extra.conf"
export LUMORA_DESKTOP_BUS_CONFIG="$scratch/bus-extra.conf"
exec 6>"$scratch/bus-address"
dbus-daemon --config-file="$scratch/bus.conf" --nofork --nopidfile --print-address=6 \
  >>"$log" 2>&1 &
bus_pid=$!
exec 6>&-
for _ in $(seq 100); do
  [ -s "$scratch/bus-address" ] && break
  kill -0 "$bus_pid" 2>/dev/null || { echo "desktop-session: dbus-daemon did not start (see $log)" >&2; exit 1; }
  sleep 0.1
done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$scratch/bus-address")
unset DBUS_SESSION_BUS_PID DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE
# GSettings in memory: no dconf of the machine's, whose database and defaults would otherwise
# reach the desktop's services (the accessibility bus keeps its switch there).
export GSETTINGS_BACKEND=memory
dbus-update-activation-environment DISPLAY XDG_RUNTIME_DIR HOME XDG_DATA_HOME XDG_CONFIG_HOME \
  XDG_CACHE_HOME XDG_CONFIG_DIRS GSETTINGS_BACKEND >>"$log" 2>&1 || true

# An empty password (one empty line: no input at all leaves the keyring uncreated) creates and
# unlocks the login keyring, which becomes the default collection. Its prompter is a bus service
# that this bus cannot start, so no unlock dialog can appear.
eval "$(printf '\n' | gnome-keyring-daemon --unlock --components=secrets --daemonize 2>>"$log")"
keyring_pid=${GNOME_KEYRING_PID:-}
export GNOME_KEYRING_CONTROL

export QT_QPA_PLATFORM=xcb
export QT_QUICK_BACKEND=software

"$@"
