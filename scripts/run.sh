#!/usr/bin/env bash
# Sets up and builds Lumora, starts the development relay on 127.0.0.1:8787 in the background
# (its output goes to this terminal: port, address, demo account and codes), then starts Lumora,
# whose default settings point at that relay. The relay stops when Lumora exits.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
build=${LUMORA_BUILD:-$here/build}
port=8787

"$build/bin/devrelay" --port "$port" &
relay=$!
trap 'kill "$relay" 2>/dev/null || true; wait "$relay" 2>/dev/null || true' EXIT

# Lumora sends nothing before sign-in, but a relay that could not start should be said at once.
for _ in $(seq 100); do
  kill -0 "$relay" 2>/dev/null || { echo "devrelay stopped before listening on 127.0.0.1:$port" >&2; exit 1; }
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

status=0
"$build/bin/lumora" || status=$?
exit "$status"
