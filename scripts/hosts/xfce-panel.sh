#!/usr/bin/env bash
# A real tray host for the tests: xfce4-panel 4.18 with its systray plugin (a StatusNotifier host
# with its own StatusNotifierWatcher, and an XEmbed tray) in one bar along the top of the current
# X display, optionally under xfwm4, the window manager that turns the bar's strut into the
# screen's work area. Meant for a throwaway desktop (scripts/desktop-session.sh): its settings
# live in $XDG_CONFIG_HOME, its settings daemon is started here rather than found through the bus.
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

channel="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
mkdir -p "$channel"
# One bar at the top, the full width: a flexible separator, then the tray.
cat >"$channel/xfce4-panel.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="$size"/>
      <property name="icon-size" type="uint" value="0"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
      <property name="icon-size" type="int" value="22"/>
    </property>
  </property>
</channel>
XML

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 0' TERM INT

libexec=$(dirname "$(find /usr/lib -path '*/xfce4/xfconf/xfconfd' -print -quit)")
if ! dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
     org.freedesktop.DBus.GetNameOwner string:org.xfce.Xfconf >/dev/null 2>&1; then
  "$libexec/xfconfd" >/dev/null 2>&1 &
  pids+=($!)
fi
if [ -n "$wm" ]; then
  xfwm4 --compositor=off >/dev/null 2>&1 &
  pids+=($!)
fi
xfce4-panel --disable-wm-check >/dev/null 2>&1 &
pids+=($!)

for _ in $(seq 200); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
       org.freedesktop.DBus.GetNameOwner string:org.kde.StatusNotifierWatcher >/dev/null 2>&1; then
    echo ready
    wait "${pids[-1]}"
    exit 0
  fi
  sleep 0.05
done
echo "xfce-panel.sh: the panel's StatusNotifierWatcher did not come" >&2
exit 1
