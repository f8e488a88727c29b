#!/usr/bin/env bash
# Builds every libFuzzer target (clang, ASan + UBSan) and runs each for a
# short while (FUZZ_SECONDS, default 20), FUZZ_JOBS targets at a time
# (default: half the cores, at most 4); fails when any target finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-20}"
jobs="${FUZZ_JOBS:-$(( $(nproc) / 2 < 4 ? $(nproc) / 2 : 4 ))}"
[ "$jobs" -ge 1 ] || jobs=1
build="${FOLVANE_FUZZ_BUILD:-build-fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFOLVANE_FUZZ=ON -DFOLVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
targets=$(cd fuzz/corpus && ls)

run_one() {
  local t="$1"
  if FOLVANE_FUZZ_BUILD="$build" FOLVANE_FUZZ_NO_BUILD=1 fuzz/run.sh "$t" "$seconds" >"$build/fuzz-$t.log" 2>&1; then
    echo ok >"$build/fuzz-$t.result"
  else
    echo failed >"$build/fuzz-$t.result"
  fi
}

running=0
for t in $targets; do
  rm -f "$build/fuzz-$t.result"
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
wait

failed=()
for t in $targets; do
  log="$build/fuzz-$t.log"
  if [ "$(cat "$build/fuzz-$t.result" 2>/dev/null)" = ok ]; then
    echo "fuzz $t: ok ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz $t: FAILED (see $log)"
    tail -n 40 "$log"
    failed+=("$t")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzz targets that failed: ${failed[*]}"; exit 1; }
