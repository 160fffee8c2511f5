#!/usr/bin/env bash
# Compares provider-auth mode with the desktop's own Secret Service lookup: stores one item, times
# `lumora --provider-auth <id>` and `secret-tool lookup` side by side with hyperfine, prints both
# medians and their ratio, and removes the item again. Needs a running, unlocked Secret Service:
#   bash scripts/desktop-session.sh bash scripts/bench-provider-auth.sh
# The program is $LUMORA_BIN, else bin/lumora of $LUMORA_BUILD (default build/).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
lumora=${LUMORA_BIN:-${LUMORA_BUILD:-$here/build}/bin/lumora}
[ -x "$lumora" ] || { echo "no lumora executable at $lumora (build first)" >&2; exit 2; }

# A profile id of the usual shape that no account uses.
account=$(printf 'bench#%s' "$$" | sha256sum | cut -c1-24)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumora-bench.XXXXXX")
cleanup() {
  secret-tool clear service app.ferrow.mac account "$account" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

printf 'bench-token-%s' "$account" |
  secret-tool store --label "lumora benchmark" service app.ferrow.mac account "$account"
[ "$("$lumora" --provider-auth "$account")" = "bench-token-$account" ] ||
  { echo "lumora did not read the stored item" >&2; exit 1; }

# The two commands alternate over a few rounds within the one run, so that a change of load on
# the machine meets both alike; each median is taken over all rounds of its command.
rounds=3
commands=()
for round in $(seq "$rounds"); do
  commands+=(-n "lumora/$round" "$lumora --provider-auth $account")
  commands+=(-n "secret-tool/$round" "secret-tool lookup service app.ferrow.mac account $account")
done
hyperfine --shell=none --warmup 20 --runs 100 --style basic \
  --export-json "$scratch/times.json" "${commands[@]}" >/dev/null

python3 - "$scratch/times.json" <<'PY'
import json, statistics, sys
times = {}
for result in json.load(open(sys.argv[1]))["results"]:
    times.setdefault(result["command"].split("/")[0], []).extend(result["times"])
lumora = statistics.median(times["lumora"])
tool = statistics.median(times["secret-tool"])
runs = len(times["lumora"])
print(f"lumora --provider-auth  median {lumora * 1000:.2f} ms  ({runs} runs)")
print(f"secret-tool lookup      median {tool * 1000:.2f} ms  ({len(times['secret-tool'])} runs)")
print(f"ratio                   {lumora / tool:.3f}")
PY
