#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Lumora need, and the pinned
# Codex CLI into the build cache. Safe to run again: it only installs what is missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  # build
  cmake ninja-build g++ pkg-config git
  # core and UI
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-declarative-private-dev
  qcoro-qt6-dev libsecret-1-dev libglib2.0-dev libxcb1-dev
  qml6-module-qtqml-workerscript qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-shapes qml6-module-qtquick-layouts
  qml6-module-qtquick-dialogs qml6-module-qtquick-window qml6-module-qt-labs-platform
  qml6-module-qt-labs-folderlistmodel qml6-module-qtqml-models
  qt6-5compat-dev qml6-module-qt5compat-graphicaleffects qt6-qpa-plugins
  # Wayland: Qt's plugin, and its client-extension API with the activation protocol
  qt6-wayland qt6-wayland-dev qt6-wayland-dev-tools wayland-protocols libwayland-dev
  fonts-noto-cjk fonts-material-design-icons-iconfont qt6-translations-l10n
  # the desktop's folder chooser (the tests run the real portal with a chooser of their own)
  xdg-desktop-portal
  # tests and tools
  qml6-module-qttest libtomlplusplus-dev libsecret-tools gnome-keyring dbus dbus-x11
  at-spi2-core python3-pyatspi python3-gi
  xvfb xauth zsh hyperfine iproute2 xcompmgr
  # real desktop hosts for the host tests (scripts/hosts/): headless GNOME Shell on Wayland with
  # its AppIndicator tray host and notification server, weston as a compositor without activation,
  # and the GTK launcher that asks the compositor for an activation token
  gnome-shell gnome-shell-extension-appindicator xwayland gjs gnome-screenshot weston
  gir1.2-gtk-3.0
  # fuzzing and the formatting check
  clang libclang-rt-14-dev clang-format util-linux procps ca-certificates
  # packaging and benchmarks
  dpkg-dev file appstream desktop-file-utils xdotool x11-utils
)

missing=()
# Node.js may come from another repository whose nodejs already carries npm; take Debian's only
# when no npm is on the machine.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The Codex CLI, pinned, kept out of the global npm prefix.
codex_version=$(cat "$here/scripts/codex-version")
codex_root="$here/.cache/codex"
if [ ! -x "$codex_root/node_modules/.bin/codex" ] ||
   [ "$(cat "$codex_root/installed" 2>/dev/null)" != "$codex_version" ]; then
  mkdir -p "$codex_root"
  (cd "$codex_root" && npm install --no-audit --no-fund --loglevel=error \
     --prefix "$codex_root" "@openai/codex@$codex_version" >/dev/null)
  echo "$codex_version" >"$codex_root/installed"
fi
