#!/usr/bin/env bash
# Idle in the tray: CPU time and voluntary context switches per minute of Lumora signed in and
# closed to the tray, against a sleeping process (`sleep`), both watched over the same minutes.
# Lumora runs from a scratch copy whose settings name a development relay on a free port, with
# the test desktop's StatusNotifierItem watcher (sni-watcher) standing in for a panel; the
# benchmark hook signs in as the demo account, then closes the window as its close control does.
#
# Counted over all threads of each process (a thread that ends mid-way counts up to its end):
# CPU from /proc/<pid>/task/<tid>/schedstat (nanoseconds), voluntary switches from
# /proc/<pid>/task/<tid>/status. Lumora's credit poll wakes it twice a minute; the relay's request
# log is read every 100 ms, and what Lumora does from 0.3 s before to 1.5 s after each poll's
# request reaches the relay is counted as the poll's and left out of the idle figure (and shown
# on its own line). Each sample is one whole minute, after the window has been closed for 35 s
# (the thread pool's threads end 30 s after their last work).
#   bash scripts/desktop-session.sh bash scripts/bench-idle.sh
# Programs come from $LUMORA_BUILD (default build/); lumora may be given as $LUMORA_BIN;
# BENCH_MINUTES sets the number of samples (default 2).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMORA_BUILD:-$here/build}
lumora=${LUMORA_BIN:-$build/bin/lumora}
library=$(dirname "$lumora")/../lib/lumora/liblumora-app.so
devrelay=${LUMORA_DEVRELAY:-$build/bin/devrelay}
watcher=${LUMORA_SNI_WATCHER:-$build/bin/sni-watcher}
for file in "$lumora" "$library" "$devrelay" "$watcher" "$build/lib/libbench-hook.so"; do
  [ -e "$file" ] || { echo "missing $file (build with scripts/build.sh -DLUMORA_BENCH=ON)" >&2; exit 2; }
done
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run inside scripts/desktop-session.sh" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumora-bench.XXXXXX")
relay_pid=
watcher_pid=
cleanup() {
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null || true
  [ -n "$watcher_pid" ] && kill "$watcher_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The development relay with its shipped seed, on a free port, its request log readable.
key=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
mkfifo "$scratch/relay.out"
"$devrelay" --port 0 --control-key "$key" >"$scratch/relay.out" &
relay_pid=$!
exec 6<"$scratch/relay.out"
read -r port <&6
cat <&6 >/dev/null &

# A tray host for the test desktop, which has no panel.
mkfifo "$scratch/watcher.out"
"$watcher" >"$scratch/watcher.out" &
watcher_pid=$!
exec 7<"$scratch/watcher.out"
read -r ready <&7
[ "$ready" = ready ] || { echo "sni-watcher did not start" >&2; exit 1; }

mkdir -p "$scratch/bin" "$scratch/lib/lumora" "$scratch/share/lumora"
cp "$lumora" "$scratch/bin/lumora"
cp "$library" "$scratch/lib/lumora/liblumora-app.so"
echo "RelayEndpoint=http://127.0.0.1:$port" >"$scratch/share/lumora/lumora.conf"

python3 - "$scratch/bin/lumora" "$build/lib/libbench-hook.so" "$port" "$key" \
  "${BENCH_MINUTES:-2}" <<'PY'
import json, os, select, signal, statistics, subprocess, sys, tempfile, time, urllib.request

lumora, hook, port, key, minutes = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
SETTLE, EVERY, BEFORE, AFTER = 35.0, 0.1, 0.3, 1.5

def counters(pid, last):
    """Updates `last` (tid -> (cpu ns, voluntary switches)) from every thread of `pid`."""
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return
    for tid in tids:
        try:
            cpu = int(open(f"/proc/{pid}/task/{tid}/schedstat").read().split()[0])
            with open(f"/proc/{pid}/task/{tid}/status") as status:
                switches = next(int(l.split()[1]) for l in status
                                if l.startswith("voluntary_ctxt_switches:"))
        except (FileNotFoundError, ProcessLookupError, StopIteration):
            continue
        last[tid] = (cpu, switches)

def total(last):
    return (sum(c for c, _ in last.values()), sum(s for _, s in last.values()))

def polls():
    """How many credit polls (/me) the relay has seen."""
    request = urllib.request.Request(f"http://127.0.0.1:{port}/_control/log", data=b"{}",
                                     headers={"X-Control-Key": key,
                                              "Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=5) as reply:
        log = json.load(reply)["requests"]
    return sum(1 for entry in log if entry["path"] == "/me")

def wait_for(process, word, limit=60):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        ready, _, _ = select.select([process.stdout], [], [], end - time.monotonic())
        if not ready:
            break
        line = process.stdout.readline()
        if not line:
            break
        if line.startswith(word + " "):
            return
    process.kill()
    process.errors.seek(0)
    sys.exit(f"lumora never reported {word!r}: {process.errors.read().strip()[:400]}")

env = dict(os.environ, LD_PRELOAD=hook, LUMORA_BENCH_WINDOW="Lumora",
           LUMORA_BENCH_SIGN_IN="demo", LUMORA_BENCH_CLOSE="1")
errors = tempfile.TemporaryFile(mode="w+")
app = subprocess.Popen([lumora], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                       stderr=errors, text=True)
app.errors = errors
sleeper = subprocess.Popen(["sleep", "100000"])
try:
    # The demo account's password from the relay's shipped seed, handed over on stdin.
    app.stdin.write("demo1234\n")
    app.stdin.flush()
    wait_for(app, "closed")
    time.sleep(SETTLE)
    if app.poll() is not None:
        sys.exit("lumora ended when its window closed: no tray item (is sni-watcher running?)")

    idle_cpu, idle_switches, ref_cpu, ref_switches, poll_costs = [], [], [], [], []
    for _ in range(minutes):
        mine, ref = {}, {}
        counters(app.pid, mine)
        counters(sleeper.pid, ref)
        start_mine, start_ref, seen = total(mine), total(ref), polls()
        history = [(time.monotonic(), total(mine))]
        marks = []
        end = time.monotonic() + 60
        while time.monotonic() < end:
            time.sleep(EVERY)
            counters(app.pid, mine)
            history.append((time.monotonic(), total(mine)))
            now = polls()
            if now > seen:
                marks.append(time.monotonic())
                seen = now
        # Let the last poll's window close before the minute's last reading.
        while marks and time.monotonic() < marks[-1] + AFTER:
            time.sleep(EVERY)
            counters(app.pid, mine)
            history.append((time.monotonic(), total(mine)))
        counters(sleeper.pid, ref)
        finish_mine, finish_ref = total(mine), total(ref)

        def at(moment):
            """The readings just before `moment` (the first reading if none is)."""
            found = history[0][1]
            for when, reading in history:
                if when > moment:
                    break
                found = reading
            return found

        spent = [0, 0]
        for mark in marks:
            a, b = at(mark - BEFORE), at(mark + AFTER)
            spent[0] += b[0] - a[0]
            spent[1] += b[1] - a[1]
            poll_costs.append((b[0] - a[0], b[1] - a[1]))
        idle_cpu.append((finish_mine[0] - start_mine[0] - spent[0]) / 1e6)
        idle_switches.append(finish_mine[1] - start_mine[1] - spent[1])
        ref_cpu.append((finish_ref[0] - start_ref[0]) / 1e6)
        ref_switches.append(finish_ref[1] - start_ref[1])
finally:
    sleeper.kill()
    app.send_signal(signal.SIGTERM)
    try:
        app.wait(timeout=10)
    except subprocess.TimeoutExpired:
        app.kill()
        app.wait()

cpu, switches = statistics.median(idle_cpu), statistics.median(idle_switches)
rcpu, rswitches = statistics.median(ref_cpu), statistics.median(ref_switches)
print(f"lumora in the tray, beside its polls  median {cpu:.1f} ms CPU, {switches:.0f} voluntary "
      f"switches per minute  ({minutes} minutes)")
print(f"sleep                                 median {rcpu:.1f} ms CPU, {rswitches:.0f} voluntary "
      f"switches per minute  ({minutes} minutes)")
if poll_costs:
    print(f"polls left out                        {len(poll_costs)} in {minutes} minutes, median "
          f"{statistics.median(c for c, _ in poll_costs) / 1e6:.1f} ms CPU, "
          f"{statistics.median(s for _, s in poll_costs):.0f} switches each")
else:
    print("polls left out                        none seen")
# No ratio: the sleeping process uses nothing, so the goal bounds Lumora's own figures.
print("ratio                -")
PY
