#!/usr/bin/env bash
# scripts/run.sh before it starts anything: without a display it stops at once, before setting
# up or building, with one line in Chinese and English; when the development relay it starts
# cannot listen on its port (another program holds 127.0.0.1:8787), it says so and stops without
# starting Lumora, where a check of the port alone would have taken the other program for it.
set -euo pipefail
: "${LUMORA_SOURCE:?set by CTest}" "${LUMORA_BUILD:?set by CTest}"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumora-run-test.XXXXXX")
holder=
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$scratch"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

status=0
env -u DISPLAY -u WAYLAND_DISPLAY bash "$LUMORA_SOURCE/scripts/run.sh" \
  >"$scratch/out" 2>"$scratch/err" || status=$?
cat "$scratch/err"
check "without a display: status 2" test "$status" -eq 2
check "without a display: one line on stderr" test "$(wc -l <"$scratch/err")" -eq 1
check "the line says what it needs, in Chinese and in English" \
  grep -q '图形会话.*graphical session.*DISPLAY' "$scratch/err"
check "nothing set up or built" test ! -s "$scratch/out"

# Another program on the relay's port: it accepts connections, so only the relay's own word can
# tell that the relay is not the one listening.
/usr/bin/python3 -c '
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    s.bind(("127.0.0.1", 8787))
except OSError:
    pass  # someone else holds it already: just as good
else:
    s.listen(16)
print("ready", flush=True)
time.sleep(600)
' >"$scratch/holder" &
holder=$!
for _ in $(seq 100); do [ -s "$scratch/holder" ] && break; sleep 0.1; done
status=0
LUMORA_BUILD="$LUMORA_BUILD" timeout 280 bash "$LUMORA_SOURCE/scripts/run.sh" \
  >"$scratch/out" 2>"$scratch/err" || status=$?
tail -n 3 "$scratch/err"
check "port taken: status 1" test "$status" -eq 1
check "port taken: it says that the relay is not listening" \
  grep -q '开发用中转服务没能在 127.0.0.1:8787 上监听.*not listening on 127.0.0.1:8787' "$scratch/err"
check "port taken: the relay said why" grep -q 'devrelay: cannot listen on 127.0.0.1:8787' "$scratch/err"
check "port taken: Lumora was not started" bash -c "! grep -q 'Lumora：' '$scratch/err'"

finish
