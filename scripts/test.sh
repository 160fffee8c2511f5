#!/usr/bin/env bash
# Sets up, builds and runs every test inside a private D-Bus session with an unlocked
# gnome-keyring and an Xvfb display. Extra arguments go to ctest.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
build=${LUMORA_BUILD:-$here/build}
dbus-run-session -- bash "$here/scripts/desktop-session.sh" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error "$@"
# The fuzz targets, each for a bounded time over the repository's corpus.
bash "$here/scripts/fuzz.sh"
