# The checks of the shell tests: `check <description> <command...>` runs the command and prints
# "ok" or "FAIL" with the description; `finish` prints "N passed, N failed" and fails when any
# check did. Sourced by each test script.
failures=0
checks=0
check() { # description, command...
  local what=$1
  shift
  checks=$((checks + 1))
  if "$@"; then
    echo "ok    $what"
  else
    echo "FAIL  $what"
    failures=$((failures + 1))
  fi
}
finish() {
  echo "$((checks - failures)) passed, $failures failed"
  [ "$failures" -eq 0 ]
}
