#!/usr/bin/env bash
# Fails on an include that runs up a floor. From the ground up: platform/,
# the framework's core and error trap, dropfiles/ and status/, the
# framework's engine, reader/. Tests and fakes count as part of their folder,
# except that tests of dropfiles/ and status/ may run a whole door.
set -euo pipefail
cd "$(dirname "$0")/.."

engine='framework/(output|input|prompts|events|startup|checks|chat|exit|tesslyx)\.h'
failed=0

# Prints the includes of the files under $1 (optionally without tests) that match $2.
check() {
  local where="$1" pattern="$2" why="$3" skip_tests="${4:-}"
  local hits
  hits=$(git ls-files --cached --others --exclude-standard "$where" | grep -E '\.(cc|h)$' | { if [ -n "$skip_tests" ]; then grep -v '_test\.cc$'; else cat; fi; } |
    xargs -r grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)" || true)
  if [ -n "$hits" ]; then
    echo "includes running up from $where ($why):"
    echo "$hits"
    failed=1
  fi
}

check platform/ 'framework/|dropfiles/|status/|reader/' 'the platform stands on nothing of ours'
check dropfiles/ "$engine" 'the drop files use the core and the error trap only' skip-tests
check status/ "$engine" 'the status bar uses the core and the error trap only' skip-tests
check dropfiles/ 'status/|reader/' 'the drop files do not know the status bar or the reader'
check status/ 'dropfiles/|reader/' 'the status bar does not know the drop files or the reader'
check framework/ 'reader/' 'the framework does not know the reader'
check reader/ 'dropfiles/' 'the reader gets its session through the framework'

[ "$failed" -eq 0 ] && echo "floors: every include points down"
exit "$failed"
