#!/usr/bin/env bash
# A real tray host for the tests: xfce4-panel 4.18 with its systray plugin (a StatusNotifier host
# with its own StatusNotifierWatcher, and an XEmbed tray) in one bar along the top of the current
# X display, optionally under xfwm4, the window manager that turns the bar's strut into the
# screen's work area. Meant for a throwaway desktop (scripts/desktop-session.sh): its settings
# daemon is started here where the bus has none yet, and the panel's settings are written through
# it each time.
#
#   xfce-panel.sh [--wm] SIZE   runs the panel, SIZE pixels tall, until it is ended; prints "ready"
#                               once the panel's watcher is on the session bus
#
# The tray's slot is at most 22 pixels (the plugin's own default) however tall the bar; resizing
# the running bar and its slot:
#   xfconf-query -c xfce4-panel -p /panels/panel-1/size -s SIZE
#   xfconf-query -c xfce4-panel -p /plugins/plugin-2/icon-size -s SLOT
set -euo pipefail

wm=
if [ "${1:-}" = --wm ]; then
  wm=1
  shift
fi
size=${1:?usage: xfce-panel.sh [--wm] SIZE}

pids=()
# Each is started in a process group of its own, ended with what it started (the panel runs its
# plugins, the tray among them, in helper processes of their own).
cleanup() {
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 0' TERM INT

owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetNameOwner "string:$1" >/dev/null 2>&1
}
libexec=$(dirname "$(find /usr/lib -path '*/xfce4/xfconf/xfconfd' -print -quit)")
if ! owned org.xfce.Xfconf; then
  setsid "$libexec/xfconfd" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do owned org.xfce.Xfconf && break; sleep 0.05; done
fi
# One bar at the top, the full width: a flexible separator, then the tray. Written through the
# settings daemon (which may have been started before, by the bus, and read its files then).
q() { xfconf-query -c xfce4-panel "$@"; }
q -p / -r -R 2>/dev/null || true
q -p /configver -n -t int -s 2
q -p /panels -n -a -t int -s 1
q -p /panels/panel-1/position -n -t string -s 'p=6;x=0;y=0'
q -p /panels/panel-1/length -n -t uint -s 100
q -p /panels/panel-1/position-locked -n -t bool -s true
q -p /panels/panel-1/size -n -t uint -s "$size"
q -p /panels/panel-1/plugin-ids -n -a -t int -s 1 -t int -s 2
q -p /plugins/plugin-1 -n -t string -s separator
q -p /plugins/plugin-1/expand -n -t bool -s true
q -p /plugins/plugin-1/style -n -t uint -s 0
q -p /plugins/plugin-2 -n -t string -s systray
q -p /plugins/plugin-2/square-icons -n -t bool -s true
q -p /plugins/plugin-2/icon-size -n -t int -s 22

if [ -n "$wm" ]; then
  setsid xfwm4 --compositor=off >/dev/null 2>&1 &
  pids+=($!)
fi
setsid xfce4-panel --disable-wm-check >/dev/null 2>&1 &
pids+=($!)

for _ in $(seq 200); do
  if owned org.kde.StatusNotifierWatcher; then
    echo ready
    wait "${pids[-1]}"
    exit 0
  fi
  sleep 0.05
done
echo "xfce-panel.sh: the panel's StatusNotifierWatcher did not come" >&2
exit 1
