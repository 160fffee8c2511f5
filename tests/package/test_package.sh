#!/usr/bin/env bash
# The Debian package as a user gets it: builds the .deb with CPack, checks it with lintian, its
# control fields and files, installs, upgrades and purges it with dpkg into a scratch root, unpacks
# it, then runs the unpacked program in provider-auth mode against the real Secret Service and in
# application mode on the test display until its window "Lumora" is up. Needs the test desktop (scripts/desktop-session.sh) and, from CTest,
# LUMORA_CPACK_CONFIG (the build's CPackConfig.cmake) and LUMORA_VERSION.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

: "${LUMORA_CPACK_CONFIG:?set by CTest}" "${LUMORA_VERSION:?set by CTest}"
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run inside the test desktop" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumora-package.XXXXXX")
app_pid=
account=$(printf 'package-test#%s' "$$" | sha256sum | cut -c1-24)
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  secret-tool clear service app.ferrow.mac account "$account" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Build the package.
cpack --config "$LUMORA_CPACK_CONFIG" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/lumora_*_amd64.deb)
field() { dpkg-deb -f "$deb" "$1"; }

# Control fields: library dependencies computed, the run-time ones named, all of them real.
depends=$(field Depends)
recommends=$(field Recommends)
names() { tr ',' '\n' | sed 's/([^)]*)//g; s/^ *//; s/ *$//' | grep -v '^$'; }
has() { names | tr '|' '\n' | sed 's/^ *//; s/ *$//' | grep -qx "$1"; }
check "package name and version" test "$(field Package) $(field Version)" = "lumora $LUMORA_VERSION"
for need in libqt6quick6 libqt6widgets6 libsecret-1-0 libqcoro6core0 \
            fonts-noto-cjk fonts-material-design-icons-iconfont qt6-translations-l10n \
            qt6-wayland libqt6waylandclient6 qml6-module-qtquick qml6-module-qtquick-controls; do
  check "Depends names $need" has "$need" <<<"$depends"
done
check "Recommends a Secret Service provider" \
  grep -Eq '(^|, )gnome-keyring \| keepassxc \| kwalletmanager(,|$)' <<<"$recommends"
# The terminal mode's script runs under zsh.
check "Depends names zsh" has zsh <<<"$depends"
check "Section is net" test "$(field Section)" = net
description=$(field Description)
check "extended description: lines of at most 80 characters" \
  bash -c "! awk 'length > 80' <<<\"\$1\" | grep -q ." _ "$description"
check "extended description is there and short" \
  test "$(tail -n +2 <<<"$description" | wc -l)" -ge 1 -a "$(tail -n +2 <<<"$description" | wc -l)" -le 6
check "Recommends xdg-desktop-portal" has xdg-desktop-portal <<<"$recommends"
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
while read -r group; do
  ok=false
  for name in $(tr '|' ' ' <<<"$group"); do installed "$name" && ok=true; done
  check "dependency '$group' is an installed Debian package" $ok
done < <(names <<<"$depends")

# lintian: no errors and no warnings (informational tags are shown, not counted).
lintian --info "$deb" >"$scratch/lintian.log" 2>&1 || true
{ grep -v '^running with root privileges' "$scratch/lintian.log" || true; } | sed 's/^/      lintian: /'
check "lintian reports no errors or warnings" bash -c "! grep -Eq '^[EWX]: ' '$scratch/lintian.log'"
check "no maintainer script calls ldconfig (the library is private)" \
  bash -c "! dpkg-deb --ctrl-tarfile '$deb' | tar -xO 2>/dev/null | grep -q ldconfig"

# apt resolves the package's dependencies on this machine (a simulation: nothing is installed).
simulate() { apt-get install --simulate -q --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1; }
check "apt can install the package" simulate

# Unpack into a scratch root.
root="$scratch/root"
dpkg -x "$deb" "$root"
usr="$root/usr"
id=app.lumora.Lumora
for file in bin/lumora lib/lumora/liblumora-app.so lib/lumora/liblumora-xembed.so \
            share/lumora/lumora.conf share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
            share/doc/lumora/copyright share/doc/lumora/changelog.gz share/man/man1/lumora.1.gz; do
  check "installs $file" test -s "$usr/$file"
done
check "installs etc/lumora/lumora.conf" test -s "$root/etc/lumora/lumora.conf"
check "etc/lumora/lumora.conf is the package's one conffile" \
  test "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = /etc/lumora/lumora.conf
check "the copyright file is machine-readable" \
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$usr/share/doc/lumora/copyright"
manual=$(zcat "$usr/share/man/man1/lumora.1.gz" | MANWIDTH=100 man -l - 2>"$scratch/man.err")
check "the manual page renders without warnings" test ! -s "$scratch/man.err"
for needle in --provider-auth --background /etc/lumora/lumora.conf RelayEndpoint XDG_CONFIG_HOME \
              "EXIT STATUS"; do
  check "the manual page tells of $needle" grep -qF -- "$needle" <<<"$manual"
done
check "/etc and the build's default agree" cmp -s "$root/etc/lumora/lumora.conf" "$usr/share/lumora/lumora.conf"
check "lumora is executable" test -x "$usr/bin/lumora"
for size in 48 64 128 256 512; do
  icon="$usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  check "icon ${size}x${size}" grep -q "PNG image data, $size x $size" <<<"$(file -b "$icon" 2>&1)"
done
desktop="$usr/share/applications/$id.desktop"
check "desktop entry is valid" desktop-file-validate "$desktop"
entry() { sed -n "s/^$1=//p" "$desktop"; }
check "desktop entry Name=Lumora" test "$(entry Name)" = Lumora
check "desktop entry Exec=lumora" test "$(entry Exec)" = lumora
check "desktop entry Icon names the theme icon" test "$(entry Icon)" = "$id"
check "desktop entry has a Chinese comment" grep -q '^Comment\[zh_CN\]=.*积分' "$desktop"
check "metainfo is valid" appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml"
check "metainfo launches the desktop entry" \
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$usr/share/metainfo/$id.metainfo.xml"
check "installed settings name the relay" grep -q '^RelayEndpoint=http' "$usr/share/lumora/lumora.conf"

# dpkg into a root of its own: an administrator's edit of /etc/lumora/lumora.conf survives a
# reinstall, a purge removes /etc/lumora, and a user's files stay. (Maintainer scripts run
# outside the root with DPKG_ROOT set, as dpkg does for such a root.)
sys="$scratch/sys"
mkdir -p "$sys/var/lib/dpkg/updates" "$sys/var/lib/dpkg/info"
: >"$sys/var/lib/dpkg/status"
sysdpkg() {
  dpkg --root="$sys" --force-script-chrootless --force-depends --force-not-root \
    --log=/dev/null --no-triggers "$@" >>"$scratch/dpkg.log" 2>&1
}
check "dpkg installs the package" sysdpkg --install "$deb"
echo "RelayEndpoint=https://relay.example" >"$sys/etc/lumora/lumora.conf"
mkdir -p "$sys/home/user/.config/Lumora" "$sys/home/user/.local/share/Ferrow/Ledger"
echo '{}' >"$sys/home/user/.config/Lumora/preferences.json"
echo 'RelayEndpoint=https://mine.example' >"$sys/home/user/.config/Lumora/lumora.conf"
echo 'record' >"$sys/home/user/.local/share/Ferrow/Ledger/record"
check "dpkg upgrades the package in place" sysdpkg --install "$deb"
check "the administrator's edit survives the upgrade" \
  grep -qx "RelayEndpoint=https://relay.example" "$sys/etc/lumora/lumora.conf"
check "dpkg removes the package" sysdpkg --remove lumora
check "removing keeps /etc/lumora/lumora.conf" test -f "$sys/etc/lumora/lumora.conf"
check "dpkg purges the package" sysdpkg --purge lumora
check "purging removes /etc/lumora" test ! -e "$sys/etc/lumora"
check "purging leaves the user's files" test -f "$sys/home/user/.config/Lumora/preferences.json" \
  -a -f "$sys/home/user/.config/Lumora/lumora.conf" -a -f "$sys/home/user/.local/share/Ferrow/Ledger/record"
check "nothing of the package is left" test ! -e "$sys/usr/bin/lumora" -a ! -e "$sys/usr/lib/lumora"
check "the entry links no Qt library" bash -c "! ldd '$usr/bin/lumora' | grep -q libQt6"
# Qt Widgets only for an XEmbed tray's item, in the library loaded for it alone.
check "the application library links no Qt Widgets" \
  bash -c "! ldd '$usr/lib/lumora/liblumora-app.so' | grep -q libQt6Widgets"

# Provider-auth mode: the stored bytes exactly (non-ASCII, no trailing newline), or exit 1, one
# line on stderr and nothing on stdout when there is no item.
status=0
"$usr/bin/lumora" --provider-auth "$account" >"$scratch/printed" 2>"$scratch/stderr" || status=$?
check "provider-auth without an item: exit 1" test "$status" -eq 1
check "provider-auth without an item: nothing on stdout" test ! -s "$scratch/printed"
check "provider-auth without an item: says what to do on stderr" \
  test "$(cat "$scratch/stderr")" = "Lumora：此账号没有启动凭证，请在 Lumora 中重新启动 Codex。"
printf 'pkg-令牌-%s' "$account" >"$scratch/token"
secret-tool store --label "lumora package test" service app.ferrow.mac account "$account" <"$scratch/token"
status=0
"$usr/bin/lumora" --provider-auth "$account" >"$scratch/printed" 2>"$scratch/stderr" || status=$?
check "provider-auth exits 0" test "$status" -eq 0
check "provider-auth prints the stored bytes exactly" cmp -s "$scratch/token" "$scratch/printed"
check "provider-auth writes nothing on stderr" test ! -s "$scratch/stderr"

# Application mode: the unpacked program opens its window on the test display.
QT_QUICK_BACKEND=software "$usr/bin/lumora" >"$scratch/app.out" 2>"$scratch/app.err" &
app_pid=$!
window=
for _ in $(seq 300); do
  kill -0 "$app_pid" 2>/dev/null || break
  window=$(xdotool search --onlyvisible --name '^Lumora$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
check "application mode shows the window \"Lumora\"" test -n "$window"
if [ -n "$window" ]; then
  check "the window belongs to the unpacked program" test "$(xdotool getwindowpid "$window")" = "$app_pid"
  maps=$(cat "/proc/$app_pid/maps")
  check "it runs the unpacked UI library" grep -qF "$usr/lib/lumora/liblumora-app.so" <<<"$maps"
  # Every QML module it loaded comes from a package that the .deb depends on.
  for plugin in $(grep -o '/[^ ]*/qt6/qml/[^ ]*\.so' <<<"$maps" | sort -u); do
    owner=$(dpkg-query -S "$plugin" 2>/dev/null | head -n1 | cut -d: -f1)
    check "loaded $(basename "$plugin") comes from a dependency (${owner:-no package})" \
      has "${owner:-none}" <<<"$depends"
  done
else
  sed -n 1,20p "$scratch/app.err"
fi
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=

finish
