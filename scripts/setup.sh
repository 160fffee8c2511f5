#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Lumora need (with apt-get,
# through sudo unless run as root), the pinned Codex CLI from npm into .cache/codex, and beside it
# the other Codex versions the line doctor's tests meet (scripts/codex-also). Safe to run again:
# it only installs what is missing.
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
  # tests and tools (QtQml's module description, which qmllint reads: its types are built into Qt)
  qml6-module-qtqml qml6-module-qttest libtomlplusplus-dev libsecret-tools gnome-keyring dbus
  dbus-x11 at-spi2-core python3-pyatspi python3-gi
  xvfb xauth zsh hyperfine iproute2 xcompmgr
  # the clock moved under the day's figures, and a spreadsheet that reads the CSV export back
  faketime libfaketime libreoffice-calc-nogui
  # a real tray host for the tests: xfce4-panel's systray plugin, its settings daemon, xfwm4
  xfce4-panel xfconf xfwm4
  # a real Wayland compositor for the tests, and Qt's Wayland plugin
  weston qt6-wayland
  # GNOME Shell headless with its tray host, for the tests
  gnome-shell gnome-shell-extension-appindicator xwayland gjs gnome-screenshot
  # the GTK launcher that asks the compositor for an activation token (scripts/hosts/)
  gir1.2-gtk-3.0
  # fuzzing, the formatting check and clang-tidy (scripts/tidy.sh)
  clang libclang-rt-14-dev clang-format clang-tidy util-linux procps ca-certificates
  # packaging and benchmarks
  dpkg-dev file appstream desktop-file-utils xdotool x11-utils lintian man-db
  # test extras: desktop services that a machine may have, which the throwaway desktop must keep
  # out (its bus can activate none of them); the suite passes with them as without them
  dunst xfce4-notifyd xdg-desktop-portal-gtk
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
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || {
      echo "setup.sh: these Debian packages are missing and there is no sudo; install them as root:" >&2
      echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
      exit 1
    }
    sudo=(sudo)
  fi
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

# Codex versions beside the pinned one, for the line doctor's tests: the last one without the
# provider's command auth and the newest at the time of writing. Each has a folder of its own.
while read -r other; do
  [ -n "$other" ] || continue
  other_root="$here/.cache/codex-$other"
  if [ ! -x "$other_root/node_modules/.bin/codex" ]; then
    mkdir -p "$other_root"
    (cd "$other_root" && npm install --no-audit --no-fund --loglevel=error \
       --prefix "$other_root" "@openai/codex@$other" >/dev/null)
  fi
done <"$here/scripts/codex-also"
