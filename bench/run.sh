#!/bin/sh
# Builds the door and the benchmarks, then runs them (about two minutes).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-bench"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLVANE_BENCH=ON -DFOLVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j8 --target folvane_bench >/dev/null
exec "$build/bench/folvane_bench" "$@"
