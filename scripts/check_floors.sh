#!/usr/bin/env bash
# Fails on an include that runs up a floor. From the ground up: platform/
# (its operating-system services in linux/, the console wing in console/ on
# top of them), the framework's core and error trap, dropfiles/ and status/,
# the framework's engine, reader/. Tests and fakes count as part of their
# folder, except that tests of dropfiles/ and status/ may run a whole door.
set -euo pipefail
cd "$(dirname "$0")/.."

engine='framework/(output|input|prompts|events|startup|checks|chat|exit|tesslyx)\.h'
core='framework/(door|session|dos_text|text_forms|program_end)\.(h|cc)$'
failed=0

# Prints the includes matching $2 of the files under $1, leaving out tests
# when $4 is skip-tests and the files whose path matches $5.
check() {
  local where="$1" pattern="$2" why="$3" skip_tests="${4:-}" except="${5:-^$}"
  local hits
  hits=$(git ls-files --cached --others --exclude-standard $where | grep -E '\.(cc|h)$' | grep -Ev "$except" |
    { if [ "$skip_tests" = skip-tests ]; then grep -v '_test\.cc$'; else cat; fi; } |
    xargs -r grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)" || true)
  if [ -n "$hits" ]; then
    echo "includes running up from $where ($why):"
    echo "$hits"
    failed=1
  fi
}

# Only the files of the framework's core (see $core).
core_files() { git ls-files --cached --others --exclude-standard framework/ | grep -E "$core" | tr '\n' ' '; }
core_list=$(core_files)
[ -n "$core_list" ] || { echo "no files of the framework's core found"; exit 1; }

check platform/ 'framework/|dropfiles/|status/|reader/' 'the platform stands on nothing of ours'
check platform/linux/ 'platform/console/' "the operating system's services know no console"
check platform/linux/ 'platform/fakes/' "the operating system's services know no fakes" skip-tests
check platform/console/ 'platform/fakes/' 'the console wing knows no fakes' skip-tests
check dropfiles/ "$engine" 'the drop files use the core and the error trap only' skip-tests
check status/ "$engine" 'the status bar uses the core and the error trap only' skip-tests
check dropfiles/ 'status/|reader/' 'the drop files do not know the status bar or the reader'
check status/ 'dropfiles/|reader/' 'the status bar does not know the drop files or the reader'
check "$core_list" 'framework/(ansi|output|input|prompts|events|startup|checks|chat|exit|diag|errors|tesslyx)\.h|dropfiles/|status/' \
  "the framework's core stands on the platform only"
check framework/ 'platform/linux/|platform/console/|platform/fakes/' \
  'the framework runs on any platform: only main builds the Linux one' skip-tests '^framework/testing/'
check framework/ 'reader/' 'the framework does not know the reader'
check 'framework/ dropfiles/ status/ reader/' 'platform/linux/|platform/console/' \
  'only main and the console client build on the Linux platform' '' '^reader/(main\.cc|console_client\.(h|cc))$'
check reader/ 'dropfiles/' 'the reader gets its session through the framework'

[ "$failed" -eq 0 ] && echo "floors: every include points down"
exit "$failed"
