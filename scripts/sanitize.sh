#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan and runs the whole test suite there.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${FOLVANE_ASAN_BUILD:-build-asan}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLVANE_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
# ncurses keeps the screen it set up for a terminal type it then refused
# (newterm on an unknown TERM); that one allocation is the library's.
printf 'leak:new_prescr\n' >"$build/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(realpath "$build/lsan.supp")}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build" --no-tests=error --output-on-failure -j"$(nproc)" --timeout 600
