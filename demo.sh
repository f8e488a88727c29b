#!/usr/bin/env bash
# Installs what is missing, builds, and starts a local session of the sample
# magazine in this terminal (F8 or Q leaves; the demo's DOOR.SYS is restored after).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh cmake g++ make libncurses-dev
scripts/build.sh build -DFOLVANE_TESTS=OFF
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r demo/. "$work/"
cd "$work"
TESSALY_DRIVE_C="$work" "$OLDPWD/build/folvane" "C:\\FOLVANE.CFG"
echo "Session over. Usage log:"
cat "$work/MAG.LOG" 2>/dev/null | tr -d '\r' || true
