#!/usr/bin/env bash
# Measures the CPU time per second of a window showing the credit orb with all its motion against
# a minimal Qt Quick window running one 60 fps animation, both at once on one Xvfb display with
# software rendering, and prints both figures and their ratio (the goal is at most 1.5).
#   bash scripts/bench-orb.sh [build folder] [seconds]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-${LUMORA_BUILD:-$here/build}}
seconds=${2:-10}

# Without a display, run inside the project's throwaway desktop (Xvfb, software rendering).
if [ -z "${DISPLAY:-}" ]; then
  exec bash "$here/scripts/desktop-session.sh" bash "$0" "$build" "$seconds"
fi
export QT_QUICK_BACKEND=software

bench=$build/bin/orb-bench
[ -x "$bench" ] || { cmake -S "$here" -B "$build" -DLUMORA_BENCH=ON >/dev/null && cmake --build "$build" --target orb-bench >/dev/null; }

"$bench" orb &
orb=$!
"$bench" plain &
plain=$!
trap 'kill $orb $plain 2>/dev/null || true' EXIT

# CPU time (user + system) of a process so far, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

sleep 2 # start-up and the first frames are not counted
o0=$(ticks $orb)
p0=$(ticks $plain)
sleep "$seconds"
o1=$(ticks $orb)
p1=$(ticks $plain)

hz=$(getconf CLK_TCK)
awk -v o=$((o1 - o0)) -v p=$((p1 - p0)) -v hz="$hz" -v s="$seconds" 'BEGIN {
  om = o / hz / s * 1000; pm = p / hz / s * 1000
  printf "orb window:     %6.1f ms CPU per second\n", om
  printf "plain window:   %6.1f ms CPU per second\n", pm
  if (pm > 0) printf "ratio:          %6.2f (goal: at most 1.5)\n", om / pm
  else print "ratio: the plain window used no measurable CPU"
}'
