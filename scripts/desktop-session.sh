#!/usr/bin/env bash
# Runs a command inside a throwaway desktop: meant to be started by dbus-run-session, it unlocks a
# fresh gnome-keyring (a real Secret Service) and starts Xvfb, both with their state in a
# temporary folder, then runs the command and tears everything down again.
set -euo pipefail

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumora-desktop.XXXXXX")
xvfb_pid=
keyring_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$keyring_pid" ] && kill "$keyring_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

export HOME="$scratch/home"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# An empty password (one empty line: no input at all leaves the keyring uncreated) creates and
# unlocks the login keyring, which becomes the default collection.
eval "$(printf '\n' | gnome-keyring-daemon --unlock --components=secrets --daemonize)"
keyring_pid=${GNOME_KEYRING_PID:-}
export GNOME_KEYRING_CONTROL

exec 5>"$scratch/display"
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$scratch/display")"
export QT_QPA_PLATFORM=xcb
export QT_QUICK_BACKEND=software

"$@"
