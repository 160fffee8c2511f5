#!/usr/bin/env bash
# Sets up, builds and runs every test inside the throwaway desktop (scripts/desktop-session.sh),
# then runs the fuzz targets. Extra arguments go to ctest.
#
# Every stage runs even after an earlier one failed, and the run ends with one block: each stage,
# passed or failed, with its time, where the test desktop's own services wrote their output, and
# as the very last line "N passed, N failed", tests and fuzz targets counted together (a stage
# that failed before anything of it could be counted counts as one failure). The status is
# non-zero when anything failed.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMORA_BUILD:-$here/build}
mkdir -p "$build"
export LUMORA_DESKTOP_LOG="$build/desktop.log"
: >"$LUMORA_DESKTOP_LOG"
output="$build/test-output"
mkdir -p "$output"

names=() results=() seconds=() notes=()
passed=0
failed=0
started=$SECONDS

# stage <name> <command...>: runs the command, its output to the terminal and to
# $output/<name>.log, and records its status and time.
stage() {
  local name=$1
  shift
  local begin=$SECONDS status
  echo "== $name"
  "$@" 2>&1 | tee "$output/$name.log"
  status=${PIPESTATUS[0]}
  names+=("$name")
  seconds+=($((SECONDS - begin)))
  if [ "$status" -eq 0 ]; then results+=(passed); else results+=(failed); fi
  return "$status"
}

# counted <passed> <failed> <what>: adds a stage's counts; without counts a failed stage is one.
counted() {
  local index=$((${#names[@]} - 1))
  if [ -n "$1" ]; then
    passed=$((passed + $1))
    failed=$((failed + $2))
    notes+=("$1 of $(($1 + $2)) $3 passed")
  elif [ "${results[$index]}" = failed ]; then
    failed=$((failed + 1))
    notes+=("nothing counted: 1 failure")
  else
    notes+=("")
  fi
}

stage setup bash "$here/scripts/setup.sh"
counted "" "" ""

stage build bash "$here/scripts/build.sh"
counted "" "" ""

stage ctest bash "$here/scripts/desktop-session.sh" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error "$@"
summary=$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$output/ctest.log" | tail -n1)
if [ -n "$summary" ]; then
  total=${summary##* }
  lost=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  # A ctest that failed with every test passing (a test missing, say) still failed.
  [ "${results[-1]}" = failed ] && [ "$lost" -eq 0 ] && lost=1 && total=$((total + 1))
  counted $((total - lost)) "$lost" tests
else
  counted "" "" ""
fi

stage fuzzing bash "$here/scripts/fuzz.sh"
summary=$(grep -Eo '^fuzzing: [0-9]+ passed, [0-9]+ failed' "$output/fuzzing.log" | tail -n1)
if [ -n "$summary" ]; then
  read -r _ good _ bad _ <<<"$summary"
  counted "$good" "$bad" "fuzz targets (no findings)"
else
  counted "" "" ""
fi

echo
echo "== Summary"
for i in "${!names[@]}"; do
  printf '  %-8s %-6s %4d min %02d s  %s\n' "${names[$i]}" "${results[$i]}" \
    $((seconds[i] / 60)) $((seconds[i] % 60)) "${notes[$i]}"
done
elapsed=$((SECONDS - started))
printf '  %-15s %4d min %02d s\n' "all stages" $((elapsed / 60)) $((elapsed % 60))
echo "  Each stage's output: $output/<stage>.log"
echo "  The test desktop's own services (bus, keyring, display) wrote to: $LUMORA_DESKTOP_LOG"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
