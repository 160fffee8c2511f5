#!/usr/bin/env bash
# Measures the ledger's work in one credit poll for an account with 100,000 records (the relay's
# list taken, the file written when it changed) against writing the same file alone, and prints
# both medians and their ratio; the goal is at most 50 ms for the poll with a change.
#   bash scripts/bench-ledger.sh [build folder] [runs]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-${LUMORA_BUILD:-$here/build}}
runs=${2:-21}
bench=$build/bin/ledger-bench
[ -x "$bench" ] || { cmake -S "$here" -B "$build" -DLUMORA_BENCH=ON >/dev/null && cmake --build "$build" --target ledger-bench >/dev/null; }
"$bench" "$runs"
