#!/usr/bin/env bash
# Runs the four benchmarks one after another and prints their figures as one table. Each script
# runs both of its sides in the same run and prints two medians and their ratio. Needs the test
# desktop:
#   dbus-run-session -- bash scripts/desktop-session.sh bash scripts/bench.sh
# Programs come from $LUMORA_BUILD (default build/).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The benchmark programs are built only when asked for.
bash "$here/scripts/build.sh" -DLUMORA_BENCH=ON
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumora-bench-all.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# name|script|what the goal bounds|goal
benchmarks=(
  "provider-auth vs secret-tool lookup|bench-provider-auth.sh|ratio|1.15"
  "start-up to first frame vs minimal window|bench-startup.sh|ratio|1.5"
  "resident memory signed in vs minimal window|bench-memory.sh|first|120"
  "orb CPU vs minimal animated window|bench-orb.sh|ratio|2.0"
)
status=0
for entry in "${benchmarks[@]}"; do
  IFS='|' read -r name script _ _ <<<"$entry"
  echo "== $name ($script)"
  if [ ! -f "$here/scripts/$script" ]; then
    echo "(no scripts/$script)" | tee "$scratch/$script.out"
    status=1
    continue
  fi
  if ! bash "$here/scripts/$script" 2>&1 | tee "$scratch/$script.out"; then
    status=1
  fi
done

echo
python3 - "$scratch" "${benchmarks[@]}" <<'PY'
import re, sys
folder, rows = sys.argv[1], [row.split("|") for row in sys.argv[2:]]
# A figure is the first number with a unit on a line; a script's first two figures are its two
# sides, and its line starting with "ratio" gives the ratio.
number = re.compile(r"([0-9]+(?:\.[0-9]+)?)\s*(ms|s|MiB|MB|KiB|%)(?![A-Za-z])")
print(f"| {'benchmark':<44} | {'Lumora':>12} | {'reference':>12} | {'ratio':>6} | {'goal':<20} |")
print(f"|{'-' * 46}|{'-' * 14}|{'-' * 14}|{'-' * 8}|{'-' * 22}|")
for name, script, bound, goal in rows:
    try:
        lines = open(f"{folder}/{script}.out").read().splitlines()
    except OSError:
        lines = []
    medians = [m.groups() for m in map(number.search, lines) if m][:2]
    ratio = next((m.group(0) for l in lines if l.startswith("ratio")
                  for m in [re.search(r"[0-9]+(?:\.[0-9]+)?", l)] if m), None)
    if len(medians) < 2 or ratio is None:
        print(f"| {name:<44} | {'-':>12} | {'-':>12} | {'-':>6} | {'(did not run)':<20} |")
        continue
    (a, unit_a), (b, unit_b) = medians
    if bound == "ratio":
        met = float(ratio) <= float(goal)
        target = f"ratio <= {goal}"
    else:
        met = float(a) <= float(goal)
        target = f"<= {goal} {unit_a}"
    print(f"| {name:<44} | {a + ' ' + unit_a:>12} | {b + ' ' + unit_b:>12} | {ratio:>6} | "
          f"{target + (' met' if met else ' MISSED'):<20} |")
PY
exit $status
