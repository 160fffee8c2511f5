#!/usr/bin/env bash
# Tries Lumora out on this desktop: sets up (may ask for sudo to install Debian packages, and
# installs the Codex CLI from npm into .cache/codex), builds, starts the development relay on
# 127.0.0.1:8787 and then Lumora, whose build's default settings point at that relay. Needs a
# graphical session. The relay's banner (demo account, codes, what to do next) and both programs'
# messages go to this terminal. Lumora ends from its tray menu ("退出 Lumora"; closing the window
# only hides it while there is a tray) or with Ctrl+C here; the relay stops with it.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh：需要图形会话，请在桌面的终端中运行 / run.sh needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set" >&2
  exit 2
fi
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
build=${LUMORA_BUILD:-$here/build}
port=8787

# Settings of the user's or the system's come before the build's default, as for any start.
for settings in "${XDG_CONFIG_HOME:-$HOME/.config}/Lumora/lumora.conf" /etc/lumora/lumora.conf; do
  if [ -e "$settings" ]; then
    echo "run.sh：注意，Lumora 将使用 $settings 中的中转服务地址，而不是开发用中转服务 / note: Lumora will use the relay address of $settings, not the development relay" >&2
    break
  fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumora-run.XXXXXX")
relay=
stop() {
  [ -n "$relay" ] && { kill "$relay" 2>/dev/null || true; wait "$relay" 2>/dev/null || true; }
  rm -rf "$scratch"
}
trap stop EXIT

# The relay writes its port file only once it listens: the file, not a connection to the port,
# tells that this relay is the one listening (another program may hold the port).
"$build/bin/devrelay" --port "$port" --port-file "$scratch/port" &
relay=$!
for _ in $(seq 100); do
  [ -s "$scratch/port" ] && break
  kill -0 "$relay" 2>/dev/null || break
  sleep 0.1
done
if [ "$(cat "$scratch/port" 2>/dev/null)" != "$port" ] || ! kill -0 "$relay" 2>/dev/null; then
  echo "run.sh：开发用中转服务没能在 127.0.0.1:$port 上监听（端口可能已被占用）/ the development relay is not listening on 127.0.0.1:$port (is the port taken?)" >&2
  exit 1
fi

status=0
"$build/bin/lumora" || status=$?
exit "$status"
