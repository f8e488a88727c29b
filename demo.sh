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
# The caller logged on now: line 44 of the copy's DOOR.SYS is the logon time
# (the bar's minutes used count from it); its CR LF stays.
sed -i "44s/^[0-9:]*/$(date +%H:%M)/" "$work/DOOR.SYS"
cd "$work"
TESSALY_DRIVE_C="$work" "$OLDPWD/build/folvane" "C:\\FOLVANE.CFG"
echo "Session over. Usage log:"
cat "$work/MAG.LOG" 2>/dev/null | tr -d '\r' || true
