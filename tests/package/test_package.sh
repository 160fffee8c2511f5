#!/usr/bin/env bash
# The Debian package as a user gets it: builds the .deb with CPack, checks its control fields and
# files, unpacks it into a scratch root, then runs the unpacked program in provider-auth mode
# against the real Secret Service and in application mode on the test display until its window
# "Lumora" is up. Needs the test desktop (scripts/desktop-session.sh) and, from CTest,
# LUMORA_CPACK_CONFIG (the build's CPackConfig.cmake) and LUMORA_VERSION.
set -euo pipefail

failures=0
checks=0
check() { # description, command...
  local what=$1
  shift
  checks=$((checks + 1))
  if "$@"; then
    echo "ok    $what"
  else
    echo "FAIL  $what"
    failures=$((failures + 1))
  fi
}
finish() {
  echo "$((checks - failures)) passed, $failures failed"
  [ "$failures" -eq 0 ]
}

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
check "Recommends zsh" has zsh <<<"$recommends"
check "Recommends xdg-desktop-portal" has xdg-desktop-portal <<<"$recommends"
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
while read -r group; do
  ok=false
  for name in $(tr '|' ' ' <<<"$group"); do installed "$name" && ok=true; done
  check "dependency '$group' is an installed Debian package" $ok
done < <(names <<<"$depends")

# apt resolves the package's dependencies on this machine (a simulation: nothing is installed).
simulate() { apt-get install --simulate -q --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1; }
check "apt can install the package" simulate

# Unpack into a scratch root.
root="$scratch/root"
dpkg -x "$deb" "$root"
usr="$root/usr"
id=app.lumora.Lumora
for file in bin/lumora lib/lumora/liblumora-app.so share/lumora/lumora.conf \
            share/applications/$id.desktop share/metainfo/$id.metainfo.xml; do
  check "installs $file" test -s "$usr/$file"
done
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
check "the entry links no Qt library" bash -c "! ldd '$usr/bin/lumora' | grep -q libQt6"

# Provider-auth mode: the stored bytes exactly (non-ASCII, no trailing newline), or exit 1 and
# nothing when there is no item.
check "provider-auth without an item: exit 1, no output" bash -c \
  "out=\$('$usr/bin/lumora' --provider-auth '$account' 2>&1); test \$? -eq 1 && test -z \"\$out\""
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
