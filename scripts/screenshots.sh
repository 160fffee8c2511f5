#!/usr/bin/env bash
# Regenerates the README's row of screenshots from the gallery: runs the tests that render the
# four states into <build>/gallery inside the throwaway desktop, then copies them into docs/.
# Run it after `bash scripts/build.sh` whenever the window changes; commit the pictures.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMORA_BUILD:-$here/build}
# README picture <- gallery state (and the test that renders it)
shots=(
  "welcome.png welcome.png"      # test_main: the welcome page at a first start
  "home.png account-menu.png"    # test_citizen: signed in as demo, the account menu open
  "wallet.png wallet-plans.png"  # test_wallet: the wallet page's plans
  "panel.png panel-usable.png"   # test_tray: the tray's panel
)
rm -f "$build"/gallery/{welcome,account-menu,wallet-plans,panel-usable}.png
bash "$here/scripts/desktop-session.sh" \
  ctest --test-dir "$build" --output-on-failure -R '^(test_main|test_citizen|test_wallet|test_tray)$'
for shot in "${shots[@]}"; do
  read -r picture state <<<"$shot"
  cp "$build/gallery/$state" "$here/docs/$picture"
  echo "docs/$picture <- gallery/$state"
done
