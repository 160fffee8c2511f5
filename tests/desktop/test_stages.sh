#!/usr/bin/env bash
# The closing block of scripts/test.sh (scripts/stages.sh) on commands of this test's own: every
# stage runs after a failed one, each is named with passed or failed and its time, the counts of
# ctest's and fuzz.sh's summary lines add up, a failed stage without counts is one failure, the
# very last line is "N passed, N failed" and the status is non-zero on any failure.
set -euo pipefail
: "${LUMORA_SOURCE:?set by CTest}"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumora-stages.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

# run <name> <stage lines...>: a run of those stages; its output in $scratch/<name>.out, its
# status in $scratch/<name>.status.
run() {
  local name=$1
  shift
  mkdir -p "$scratch/$name"
  local status=0
  (
    set +e
    output="$scratch/$name"
    LUMORA_DESKTOP_LOG="$scratch/desktop.log"
    source "$LUMORA_SOURCE/scripts/stages.sh"
    for line in "$@"; do eval "$line"; done
    finish
  ) >"$scratch/$name.out" 2>&1 || status=$?
  echo "$status" >"$scratch/$name.status"
}
last() { tail -n1 "$scratch/$1.out"; }
row() { grep -E "^  $2 +$3 +[0-9]+ min [0-9]{2} s" "$scratch/$1.out" >/dev/null; }

run failing \
  'stage build bash -c "echo compiling; exit 3"; counted "" "" ""' \
  'stage ctest bash -c "echo \"80% tests passed, 1 tests failed out of 5\"; exit 8"; counted_ctest' \
  'stage fuzzing bash -c "echo \"fuzzing: 4 passed, 0 failed\""; counted_fuzzing'
check "tests, fuzz targets and a failed stage without counts add up" \
  test "$(last failing)" = "8 passed, 2 failed"
check "a failed run's status is non-zero" test "$(cat "$scratch/failing.status")" -ne 0
check "the stages after a failed one ran" test -s "$scratch/failing/fuzzing.log"
check "the failed build is named failed, with its time" row failing build failed
check "the failed ctest is named failed" row failing ctest failed
check "the clean fuzzing is named passed" row failing fuzzing passed
check "the block names the desktop's log" grep -qF "$scratch/desktop.log" "$scratch/failing.out"
check "each stage's output is kept" grep -qx compiling "$scratch/failing/build.log"

run passing \
  'stage setup true; counted "" "" ""' \
  'stage ctest bash -c "echo \"100% tests passed, 0 tests failed out of 27\""; counted_ctest' \
  'stage fuzzing bash -c "echo \"fuzzing: 4 passed, 0 failed\""; counted_fuzzing'
check "a clean run ends with its counts" test "$(last passing)" = "31 passed, 0 failed"
check "a clean run's status is zero" test "$(cat "$scratch/passing.status")" -eq 0

# ctest that fails with no test failed (a test it could not find), and fuzz.sh failing before its
# count (its build broke): each still counts as a failure.
run uncounted \
  'stage ctest bash -c "echo \"100% tests passed, 0 tests failed out of 3\"; exit 8"; counted_ctest' \
  'stage fuzzing bash -c "echo \"ninja: build stopped\"; exit 1"; counted_fuzzing'
check "failures without a failed count still count" test "$(last uncounted)" = "3 passed, 2 failed"
check "and fail the run" test "$(cat "$scratch/uncounted.status")" -ne 0

finish
