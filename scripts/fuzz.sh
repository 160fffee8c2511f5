#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $LUMORA_FUZZ_BUILD) and runs each
# for a bounded time over a copy of its corpus in the repository. Every target runs; the last
# line is "fuzzing: N passed, N failed" (a target with a finding fails), and any finding fails
# the run.
#   LUMORA_FUZZ_SECONDS  seconds per target (default 30)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMORA_FUZZ_BUILD:-$here/build-fuzz}
seconds=${LUMORA_FUZZ_SECONDS:-30}
targets=(fuzz_merge fuzz_json fuzz_stream fuzz_base fuzz_ledger)

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DLUMORA_FUZZ=ON -DLUMORA_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
good=0
bad=0
for target in "${targets[@]}"; do
  corpus="$work/${target#fuzz_}"
  findings="$work/findings-${target#fuzz_}"
  mkdir -p "$corpus" "$findings"
  cp "$here/fuzz/corpus/${target#fuzz_}/"* "$corpus/"
  echo "== $target for ${seconds}s"
  (cd "$findings" && "$build/bin/$target" -max_total_time="$seconds" -max_len=4096 \
     -print_final_stats=0 "$corpus" 2>&1 | grep -E '^(#[0-9]+ *DONE|==|property failed|SUMMARY|artifact)' || true)
  # libFuzzer leaves crash-*/leak-*/timeout-* files for its findings.
  if compgen -G "$findings/crash-*" >/dev/null || compgen -G "$findings/leak-*" >/dev/null ||
     compgen -G "$findings/timeout-*" >/dev/null; then
    echo "$target: finding" >&2
    for f in "$findings"/crash-* "$findings"/leak-* "$findings"/timeout-*; do
      [ -e "$f" ] && { echo "-- $f"; head -c 600 "$f" | od -c | head -20; } >&2
    done
    bad=$((bad + 1))
  else
    echo "$target: no findings"
    good=$((good + 1))
  fi
done
echo "fuzzing: $good passed, $bad failed"
[ "$bad" -eq 0 ]
