#!/usr/bin/env bash
# Runs the six benchmarks one after another and prints their figures as one table. Each script
# runs both of its sides in the same run and prints two medians and their ratio (the idle one,
# whose reference uses nothing, bounds Lumora's own CPU time and switches). Needs the test
# desktop:
#   bash scripts/desktop-session.sh bash scripts/bench.sh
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
  "start-up to first frame vs minimal window|bench-startup.sh|ratio|1.4"
  "memory signed in (10k ledger) vs minimal|bench-memory.sh|first|80"
  "orb CPU vs minimal animated window|bench-orb.sh|ratio|1.5"
  "in the tray per minute beside polls vs sleep|bench-idle.sh|idle|5/12"
  "ledger poll with a change, 100k records|bench-ledger.sh|first|50"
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
  # The memory goal holds for an account with a ledger of 10,000 records.
  if ! BENCH_LEDGER=${BENCH_LEDGER:-10000} bash "$here/scripts/$script" 2>&1 | tee "$scratch/$script.out"; then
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
    if bound == "idle":
        # CPU time and voluntary switches per minute, both bounded.
        figures = [re.search(r"([0-9.]+) ms CPU, ([0-9]+) voluntary", l) for l in lines]
        figures = [f.groups() for f in figures if f][:2]
        if len(figures) < 2:
            print(f"| {name:<44} | {'-':>12} | {'-':>12} | {'-':>6} | {'(did not run)':<20} |")
            continue
        (cpu, woke), (rcpu, rwoke) = figures
        most_cpu, most_woke = goal.split("/")
        met = float(cpu) <= float(most_cpu) and int(woke) <= int(most_woke)
        target = f"<= {most_cpu} ms, {most_woke} sw"
        print(f"| {name:<44} | {cpu + ' ms ' + woke + ' sw':>12} | "
              f"{rcpu + ' ms ' + rwoke + ' sw':>12} | {'-':>6} | "
              f"{target + (' met' if met else ' MISSED'):<20} |")
        continue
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
