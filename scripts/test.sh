#!/usr/bin/env bash
# Sets up, builds and runs every test inside the throwaway desktop (scripts/desktop-session.sh),
# then runs the fuzz targets. Extra arguments go to ctest.
#
# Every stage runs even after an earlier one failed, and the run ends with one block: each stage,
# passed or failed, with its time, where the test desktop's own services wrote their output, and
# as the very last line "N passed, N failed", tests and fuzz targets counted together (a stage
# that failed before anything of it could be counted counts as one failure). The status is
# non-zero when anything failed. A test added to ctest, with any label, is counted like the rest.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMORA_BUILD:-$here/build}
mkdir -p "$build"
export LUMORA_DESKTOP_LOG="$build/desktop.log"
: >"$LUMORA_DESKTOP_LOG"
output="$build/test-output"
mkdir -p "$output"
source "$here/scripts/stages.sh"

stage setup bash "$here/scripts/setup.sh"
counted "" "" ""
stage build bash "$here/scripts/build.sh"
counted "" "" ""
stage ctest bash "$here/scripts/desktop-session.sh" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error "$@"
counted_ctest
stage fuzzing bash "$here/scripts/fuzz.sh"
counted_fuzzing
finish
