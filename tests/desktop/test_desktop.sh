#!/usr/bin/env bash
# The throwaway desktop as a test sees it (run inside scripts/desktop-session.sh): its bus can
# start only its own services, not one of the machine's (notification servers, portals, the
# keyring's prompters), whatever the machine has installed; a service folder a test names with
# LUMORA_DESKTOP_SERVICE_DIRS, or a file it writes into LUMORA_DESKTOP_SERVICES, can; the folders
# and settings it hands out are fresh; its services' output goes to its log.
set -euo pipefail
: "${LUMORA_DESKTOP_SERVICES:?run inside scripts/desktop-session.sh}" "${LUMORA_SOURCE:?set by CTest}"

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

bus() { # method, arguments... (of org.freedesktop.DBus)
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    "org.freedesktop.DBus.$@"
}
activatable() { bus ListActivatableNames | grep -o 'string "[^"]*"' | cut -d'"' -f2 | sort; }
owned() { bus NameHasOwner "string:$1" | grep -q 'boolean true'; }
# Asks the bus to start `name`; true when the bus knows no such service.
unknown() {
  local said
  said=$(bus StartServiceByName "string:$1" uint32:0 2>&1) && return 1
  grep -q 'ServiceUnknown' <<<"$said"
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumora-desktop-test.XXXXXX")
trap 'rm -f "$LUMORA_DESKTOP_SERVICES/org.lumora.test.Written.service"; rm -rf "$scratch"' EXIT

check "the bus can start only the accessibility bus" \
  test "$(activatable | tr '\n' ' ')" = "org.a11y.Bus org.freedesktop.DBus "

# Every service the machine offers to a normal session, and the ones a desktop that merely has
# these packages would start into the tests, whether installed or not.
names=(org.freedesktop.Notifications org.freedesktop.portal.Desktop
       org.freedesktop.impl.portal.desktop.gtk org.gnome.keyring.SystemPrompter
       org.gnome.keyring.PrivatePrompter ca.desrt.dconf org.freedesktop.portal.Documents)
for file in /usr/share/dbus-1/services/*.service /usr/local/share/dbus-1/services/*.service; do
  [ -e "$file" ] && names+=("$(sed -n 's/^Name=//p' "$file" | head -n1)")
done
for name in $(printf '%s\n' "${names[@]}" | sort -u); do
  [ "$name" = org.a11y.Bus ] && continue
  # The keyring owns its own names, started by the desktop itself rather than by the bus.
  owned "$name" && continue
  check "the machine's $name cannot be started" unknown "$name"
done
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for package in dunst xfce4-notifyd xdg-desktop-portal-gtk; do
  installed "$package" || echo "note  $package is not installed here: the proof above is weaker"
done

# A prompt of the Secret Service cannot reach a person: making a collection needs one (for its
# password), and it ends at once, dismissed, since no prompter can be started.
check "the keyring's prompter cannot appear" /usr/bin/python3 - <<'PY'
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
def call(path, interface, method, args, reply):
    return bus.call_sync("org.freedesktop.secrets", path, interface, method, args,
                         GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 10000, None)
made, prompt = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                    "CreateCollection",
                    GLib.Variant("(a{sv}s)", ({"org.freedesktop.Secret.Collection.Label":
                                               GLib.Variant("s", "prompt test")}, "")),
                    "(oo)").unpack()
if prompt == "/":
    sys.exit("made without a prompt: nothing proven")
loop = GLib.MainLoop()
result = {}
def completed(connection, sender, path, interface, signal, args):
    result["dismissed"] = args.unpack()[0]
    loop.quit()
bus.signal_subscribe("org.freedesktop.secrets", "org.freedesktop.Secret.Prompt", "Completed",
                     prompt, None, Gio.DBusSignalFlags.NONE, completed)
call(prompt, "org.freedesktop.Secret.Prompt", "Prompt", GLib.Variant("(s)", ("",)), "()")
GLib.timeout_add_seconds(30, loop.quit)
loop.run()
print("prompt", "dismissed" if result.get("dismissed") else result or "still open after 30 s")
sys.exit(0 if result.get("dismissed") else 1)
PY

# A folder of the test's own, given when the desktop starts.
mkdir -p "$scratch/extra"
printf '[D-BUS Service]\nName=org.lumora.test.Extra\nExec=/bin/false\n' \
  >"$scratch/extra/org.lumora.test.Extra.service"
inner=$(LUMORA_DESKTOP_LOG="$scratch/inner.log" LUMORA_DESKTOP_SERVICE_DIRS="$scratch/extra" \
  bash "$LUMORA_SOURCE/scripts/desktop-session.sh" bash -c "$(declare -f bus activatable); activatable")
check "a service folder given in LUMORA_DESKTOP_SERVICE_DIRS is the bus's" \
  grep -qx org.lumora.test.Extra <<<"$inner"

# A file written into the bus's own folder while it runs.
printf '[D-BUS Service]\nName=org.lumora.test.Written\nExec=/bin/false\n' \
  >"$LUMORA_DESKTOP_SERVICES/org.lumora.test.Written.service"
bus ReloadConfig >/dev/null
check "a service written into LUMORA_DESKTOP_SERVICES can be started" \
  bash -c "$(declare -f bus activatable); activatable | grep -qx org.lumora.test.Written"

check "the other bus's configuration is as closed" \
  bash -c "! grep -q standard_session_servicedirs '$LUMORA_DESKTOP_BUS_CONFIG' &&
           grep -qF '<servicedir>$LUMORA_DESKTOP_SERVICES</servicedir>' '$LUMORA_DESKTOP_BUS_CONFIG'"
# (Earlier tests of the same run may have written there: the folders are the desktop's own.)
inside() { case "$1" in "$LUMORA_DESKTOP_SCRATCH"/*) true ;; *) false ;; esac; }
check "a home of the desktop's own" inside "$HOME"
check "data, settings, cache and runtime folders of its own" bash -c "$(declare -f inside)
  LUMORA_DESKTOP_SCRATCH='$LUMORA_DESKTOP_SCRATCH'
  inside '$XDG_DATA_HOME' && inside '$XDG_CONFIG_HOME' && inside '$XDG_CACHE_HOME' &&
    inside '$XDG_RUNTIME_DIR' && inside '$XDG_CONFIG_DIRS'"
check "no settings folder of the machine's" test "$(ls -A "$XDG_CONFIG_DIRS" | wc -l)" -eq 0
check "GSettings in memory" test "$GSETTINGS_BACKEND" = memory
check "the desktop's services write to its log" grep -q 'dbus-daemon' "$LUMORA_DESKTOP_LOG"

finish
