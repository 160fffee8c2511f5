#!/usr/bin/env bash
# Start-up to the first frame: Lumora's main window against the minimal Qt Quick window
# (bench-window), alternating within one run. Both run with the benchmark hook preloaded, which
# prints CLOCK_MONOTONIC at the window's first swapped frame and ends the process; the time is
# from just before the process is started to that frame. Needs the test desktop:
#   bash scripts/desktop-session.sh bash scripts/bench-startup.sh
# Programs come from $LUMORA_BUILD (default build/); lumora may be given as $LUMORA_BIN.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMORA_BUILD:-$here/build}
lumora=${LUMORA_BIN:-$build/bin/lumora}
for file in "$lumora" "$build/bin/bench-window" "$build/lib/libbench-hook.so"; do
  [ -e "$file" ] || { echo "missing $file (build with scripts/build.sh -DLUMORA_BENCH=ON)" >&2; exit 2; }
done
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run inside scripts/desktop-session.sh" >&2; exit 2; }

python3 - "$lumora" "$build/bin/bench-window" "$build/lib/libbench-hook.so" "${BENCH_RUNS:-20}" <<'PY'
import os, statistics, subprocess, sys, time

lumora, window, hook, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def first_frame(program, title):
    env = dict(os.environ, LD_PRELOAD=hook, LUMORA_BENCH_WINDOW=title, LUMORA_BENCH_EXIT="1")
    start = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    done = subprocess.run([program], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=60)
    for line in done.stdout.splitlines():
        if line.startswith("frame "):
            return (int(line.split()[1]) - start) / 1e6
    sys.exit(f"{program} showed no frame of a window titled {title!r} "
             f"(status {done.returncode}): {done.stderr.strip()[:400]}")

sides = {"lumora": (lumora, "Lumora"), "minimal": (window, "Minimal")}
for name, side in sides.items():  # warm the file cache for both
    first_frame(*side)
times = {name: [] for name in sides}
for _ in range(runs):
    for name, side in sides.items():
        times[name].append(first_frame(*side))
app = statistics.median(times["lumora"])
ref = statistics.median(times["minimal"])
print(f"lumora main window   median {app:.1f} ms to first frame  ({runs} runs)")
print(f"minimal Qt Quick     median {ref:.1f} ms to first frame  ({runs} runs)")
print(f"ratio                {app / ref:.3f}")
PY
