#!/usr/bin/env bash
# Configures and builds Lumora into build/ (or $LUMORA_BUILD).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMORA_BUILD:-$here/build}
cmake -S "$here" -B "$build" --preset ci "$@" >/dev/null
cmake --build "$build"
