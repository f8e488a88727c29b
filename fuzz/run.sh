#!/usr/bin/env bash
# Runs one libFuzzer target for a while: fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# TARGET is a name from fuzz/CMakeLists.txt (door_sys, dos_text, ...). The
# seeds in fuzz/corpus/TARGET are read, never written: what the run finds
# goes to build-fuzz/corpus/TARGET, a crash to build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:?usage: fuzz/run.sh TARGET SECONDS}"
seconds="${2:-60}"
shift 2 || shift $#
build="${FOLVANE_FUZZ_BUILD:-build-fuzz}"
if [ ! -x "$build/fuzz/${target}_fuzz" ] || [ -z "${FOLVANE_FUZZ_NO_BUILD:-}" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFOLVANE_FUZZ=ON -DFOLVANE_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target "${target}_fuzz" >/dev/null
fi
mkdir -p "$build/corpus/$target" "$build/crashes"
# The drop-file targets write and flush files every run: memory is faster.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
# Absolute paths: the drop-file targets work in a directory of their own.
build="$(realpath "$build")"
exec "$build/fuzz/${target}_fuzz" "$build/corpus/$target" "$PWD/fuzz/corpus/$target" \
  -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/crashes/${target}-" -print_final_stats=1 "$@"
