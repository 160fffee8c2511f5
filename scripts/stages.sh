# The stages of a run and its closing block, sourced by scripts/test.sh (and by the test of this
# file). Before sourcing, set `output`, the folder for each stage's output.
#
#   stage <name> <command...>   runs the command, its output to the terminal and to
#                               $output/<name>.log, and records its result and time
#   counted <passed> <failed> <what>
#                               the counts of the stage just run; with empty counts a failed
#                               stage counts as one failure
#   counted_ctest               the counts of ctest's summary line in the stage's output
#   counted_fuzzing             the counts of fuzz.sh's last line
#   finish                      prints the closing block, whose last line is "N passed, N failed",
#                               and returns non-zero when anything failed
names=() results=() seconds=() notes=()
passed=0
failed=0
started=$SECONDS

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
  return 0
}

counted() {
  if [ -n "$1" ]; then
    passed=$((passed + $1))
    failed=$((failed + $2))
    notes+=("$1 of $(($1 + $2)) $3 passed")
  elif [ "${results[-1]}" = failed ]; then
    failed=$((failed + 1))
    notes+=("nothing counted: 1 failure")
  else
    notes+=("")
  fi
}

counted_ctest() {
  local summary total lost
  summary=$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' \
    "$output/${names[-1]}.log" | tail -n1)
  if [ -z "$summary" ]; then
    counted "" "" ""
    return
  fi
  total=${summary##* }
  lost=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  # A ctest that failed with every test passing (one that could not be found, say) failed.
  if [ "${results[-1]}" = failed ] && [ "$lost" -eq 0 ]; then
    lost=1
    total=$((total + 1))
  fi
  counted $((total - lost)) "$lost" tests
}

counted_fuzzing() {
  local summary good bad
  summary=$(grep -Eo '^fuzzing: [0-9]+ passed, [0-9]+ failed' "$output/${names[-1]}.log" | tail -n1)
  if [ -z "$summary" ]; then
    counted "" "" ""
    return
  fi
  read -r _ good _ bad _ <<<"$summary"
  # A fuzz run that failed with every target clean failed all the same.
  [ "${results[-1]}" = failed ] && [ "$bad" -eq 0 ] && bad=1
  counted "$good" "$bad" "fuzz targets (no findings)"
}

finish() {
  local i elapsed=$((SECONDS - started))
  echo
  echo "== Summary"
  for i in "${!names[@]}"; do
    printf '  %-8s %-6s %3d min %02d s  %s\n' "${names[$i]}" "${results[$i]}" \
      $((seconds[i] / 60)) $((seconds[i] % 60)) "${notes[$i]}"
  done
  printf '  %-15s %3d min %02d s\n' "all stages" $((elapsed / 60)) $((elapsed % 60))
  echo "  Each stage's output: $output/<stage>.log"
  [ -n "${LUMORA_DESKTOP_LOG:-}" ] &&
    echo "  The test desktop's own services (bus, keyring, display) wrote to: $LUMORA_DESKTOP_LOG"
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
