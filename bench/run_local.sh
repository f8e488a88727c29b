#!/usr/bin/env bash
# Local-session benchmark: start-up time, idle CPU and wake-ups, peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/folvane ] || scripts/build.sh build
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
g++ -O2 -std=c++20 -o "$tmp/local_session" bench/local_session.cc -lutil
cp -r demo/. "$tmp/tree/" 2>/dev/null || { mkdir -p "$tmp/tree"; cp -r demo/. "$tmp/tree/"; }
# The banner off (line 6 = 0), so the figure is the door's own start-up.
printf 'C:\\DOOR.SYS\r\nFolvane Demo BBS\r\nSam\r\nSysop\r\nC:\\MAG\r\n0\r\n' > "$tmp/tree/FOLVANE.CFG"
"$tmp/local_session" "$PWD/build/folvane" "$tmp/tree"
