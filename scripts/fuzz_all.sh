#!/usr/bin/env bash
# Builds every libFuzzer target (clang, ASan + UBSan) and runs each for a
# short while (FUZZ_SECONDS, default 20); fails when any target finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-20}"
build="${FOLVANE_FUZZ_BUILD:-build-fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFOLVANE_FUZZ=ON -DFOLVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
targets=$(cd fuzz/corpus && ls)
failed=()
for t in $targets; do
  log="$build/fuzz-$t.log"
  if FOLVANE_FUZZ_BUILD="$build" FOLVANE_FUZZ_NO_BUILD=1 bench/fuzz.sh "$t" "$seconds" >"$log" 2>&1; then
    echo "fuzz $t: ok ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz $t: FAILED (see $log)"
    tail -n 40 "$log"
    failed+=("$t")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzz targets that failed: ${failed[*]}"; exit 1; }
