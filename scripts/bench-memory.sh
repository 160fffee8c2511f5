#!/usr/bin/env bash
# Resident memory: Lumora signed in on its home page against the minimal Qt Quick window
# (bench-window). Lumora runs from a scratch copy whose settings name a development relay on a
# free port; the benchmark hook (preloaded into both sides alike) signs in as the demo account by
# clicking and typing into the sign-in page and reports when the home page's orb is on screen.
# After a settling time VmRSS is read from /proc several times; each side's figure is the median
# over its samples and rounds. With BENCH_LEDGER=N the demo account starts with a ledger of N
# history entries (spread over the last 400 days), written before each of Lumora's runs into a
# data folder of its own. Needs the test desktop:
#   bash scripts/desktop-session.sh bash scripts/bench-memory.sh
# Programs come from $LUMORA_BUILD (default build/); lumora may be given as $LUMORA_BIN.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMORA_BUILD:-$here/build}
lumora=${LUMORA_BIN:-$build/bin/lumora}
library=$(dirname "$lumora")/../lib/lumora/liblumora-app.so
devrelay=${LUMORA_DEVRELAY:-$build/bin/devrelay}
for file in "$lumora" "$library" "$devrelay" "$build/bin/bench-window" "$build/lib/libbench-hook.so"; do
  [ -e "$file" ] || { echo "missing $file (build with scripts/build.sh -DLUMORA_BENCH=ON)" >&2; exit 2; }
done
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run inside scripts/desktop-session.sh" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumora-bench.XXXXXX")
relay_pid=
cleanup() {
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The development relay with its shipped seed, on a free port.
mkfifo "$scratch/relay.out"
"$devrelay" --port 0 >"$scratch/relay.out" &
relay_pid=$!
exec 6<"$scratch/relay.out"
read -r port <&6
cat <&6 >/dev/null &

mkdir -p "$scratch/bin" "$scratch/lib/lumora" "$scratch/share/lumora"
cp "$lumora" "$scratch/bin/lumora"
cp "$library" "$scratch/lib/lumora/liblumora-app.so"
# The XEmbed tray's library, where the build has one (loaded only for such a tray).
xembed=$(dirname "$library")/liblumora-xembed.so
[ ! -e "$xembed" ] || cp "$xembed" "$scratch/lib/lumora/"
echo "RelayEndpoint=http://127.0.0.1:$port" >"$scratch/share/lumora/lumora.conf"

python3 - "$scratch/bin/lumora" "$build/bin/bench-window" "$build/lib/libbench-hook.so" \
  "${BENCH_ROUNDS:-3}" "${BENCH_LEDGER:-0}" "http://127.0.0.1:$port" "$scratch/data" <<'PY'
import hashlib, json, os, select, signal, statistics, subprocess, sys, tempfile, time

lumora, window, hook, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
ledger, base, data = int(sys.argv[5]), sys.argv[6], sys.argv[7]

def seed_ledger():
    # The demo account's profile id on this relay, as the program derives it.
    profile = hashlib.sha256(f"{base}#1001".encode()).digest()[:12].hex()
    folder = os.path.join(data, "Ferrow", "Ledger")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    models = ["gpt-6.3-astra", "gpt-6.2-sol", "luna-mini"]
    now, span = int(time.time()), 399 * 86400
    lines = [json.dumps({"ledger": 1, "profile": profile}, separators=(",", ":"))]
    for i in range(ledger):
        ts = now - span + span * i // max(1, ledger)
        entry = {"kind": "模型调用", "model": models[i % 3], "ts": ts, "delta": -(100 + i % 5000)}
        lines.append(json.dumps(entry, ensure_ascii=False, separators=(",", ":")))
    with open(os.path.join(folder, profile), "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    os.chmod(os.path.join(folder, profile), 0o600)
SETTLE, SAMPLES, EVERY = 3.0, 12, 0.25

def rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no VmRSS")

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
    sys.exit(f"{process.args[0]} never reported {word!r}: {process.errors.read().strip()[:400]}")

def measure(program, title, account=None):
    env = dict(os.environ, LD_PRELOAD=hook, LUMORA_BENCH_WINDOW=title)
    if account:
        env["LUMORA_BENCH_SIGN_IN"] = account
        env["XDG_DATA_HOME"] = data
        if ledger:
            seed_ledger()
    errors = tempfile.TemporaryFile(mode="w+")
    process = subprocess.Popen([program], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=errors, text=True)
    process.errors = errors
    try:
        if account:
            # The demo account's password from the relay's shipped seed, handed over on stdin.
            process.stdin.write("demo1234\n")
            process.stdin.flush()
            wait_for(process, "home")
        else:
            wait_for(process, "frame")
        time.sleep(SETTLE)
        samples = []
        for _ in range(SAMPLES):
            samples.append(rss_mib(process.pid))
            time.sleep(EVERY)
        return samples
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

app, ref = [], []
for _ in range(rounds):
    app += measure(lumora, "Lumora", account="demo")
    ref += measure(window, "Minimal")
if ledger:
    # What the program made of the seeded ledger: read and kept (the relay's latest entries added
    # to it), not set aside.
    folder = os.path.join(data, "Ferrow", "Ledger")
    names = os.listdir(folder)
    aside = [n for n in names if ".unreadable-" in n]
    kept = [n for n in names if "." not in n]
    with open(os.path.join(folder, kept[0]), encoding="utf-8") as f:
        count = sum(1 for _ in f) - 1
    print(f"ledger after the last run     {count} entries, {len(aside)} set aside")
a, r = statistics.median(app), statistics.median(ref)
print(f"lumora signed in, home page  median VmRSS {a:.1f} MiB  ({rounds} rounds, {len(app)} samples,"
      f" ledger of {ledger} entries)")
print(f"minimal Qt Quick window      median VmRSS {r:.1f} MiB  ({rounds} rounds, {len(ref)} samples)")
print(f"ratio                        {a / r:.3f}")
PY
