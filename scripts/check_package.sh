#!/usr/bin/env bash
# Checks what a sysop installs: the manual page (groff and man without a
# warning), the tree `cmake --install` makes, and the Debian package cpack
# makes (its files and dependencies, unpacked with dpkg -x; lintian without
# an error or a warning; installed and removed with dpkg when this runs as
# root and no folvane package is there). In each tree the installed program
# answers --version and --help and touches no file, and the bash completion
# offers the options and the running nodes.
# Usage: scripts/check_package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
tmp="$(mktemp -d)"
installed=""
# A package this check installed is removed again, even when a check fails.
cleanup() {
  [ -z "$installed" ] || dpkg -r folvane >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

version="$(sed -n 's/^project(folvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || fail "no project version in CMakeLists.txt"

# The manual page, of this version.
grep -q "^\.TH FOLVANE 1 [0-9-]* \"folvane $version\"" docs/folvane.1 ||
  fail "docs/folvane.1: its .TH line does not name folvane $version"
out="$(groff -ww -z -man docs/folvane.1 2>&1)" || fail "groff failed: $out"
[ -z "$out" ] || fail "groff warns: $out"
out="$(MANWIDTH=80 man --warnings -E UTF-8 -l docs/folvane.1 2>&1 >"$tmp/man.txt")" || fail "man failed: $out"
[ -z "$out" ] || fail "man warns: $out"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
  grep -qx "$section" "$tmp/man.txt" || fail "manual page has no $section section"
done

examples=(FOLVANE.CFG DOOR32.SYS folvane-node-pty folvane-node-socket magazine/MAG.IDX magazine/MAG1
          magazine/FOLVANE.CFG magazine/DOOR.SYS)

# The completion script offers the options, and after --attach the nodes
# that a stand-in for folvane --list names.
check_completion() {
  local script="$1"
  [ -f "$script" ] || fail "bash completion $script missing"
  cat >"$tmp/fake-folvane" <<'EOF'
#!/bin/sh
[ "$1" = --list ] && printf 'Node 3: JANE DOE, 42 minutes left\nNode 12: does not answer (busy, or in a shell)\n'
EOF
  chmod +x "$tmp/fake-folvane"
  local got
  got="$(bash -c 'source "$1"; COMP_WORDS=("$2" --attach ""); COMP_CWORD=2; _folvane; echo "${COMPREPLY[*]}"
                  COMP_WORDS=("$2" --a); COMP_CWORD=1; _folvane; echo "${COMPREPLY[*]}"' _ "$script" "$tmp/fake-folvane")"
  [ "$got" = $'3 12\n--attach' ] || fail "bash completion offers '$got'"
}

# Built as Debian builds programs: every unit compiled position-independent,
# optimised, with the stack protector, fortified calls and control-flow
# protection (the compile flags the build used: a static-pie program keeps
# no trace of them that readelf could check once stripped).
check_compile_flags() {
  local db="$build/compile_commands.json"
  [ -f "$db" ] || fail "$db missing: the compile flags cannot be checked"
  local missing flag
  for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fcf-protection -fstack-clash-protection; do
    missing="$(grep '"command"' "$db" | grep -v -- "$flag" | head -1 || true)"
    [ -z "$missing" ] || fail "a unit is compiled without $flag: $missing"
  done
  missing="$(grep '"command"' "$db" | grep -v -e '-fPIE' -e '-fPIC' | head -1 || true)"
  [ -z "$missing" ] || fail "a unit is not position-independent: $missing"
  missing="$(grep '"command"' "$db" | grep -v -e ' -O[1-3s] ' | head -1 || true)"
  [ -z "$missing" ] || fail "a unit is not optimised (_FORTIFY_SOURCE needs it): $missing"
}
# The program as linked: position-independent, full RELRO and bound now;
# hardening-check (devscripts) where it can read the program (a dynamic one:
# it takes a static-pie one for a shared library).
check_hardening() {
  local bin="$1"
  readelf -hW "$bin" | grep -q 'Type: *DYN' || fail "$bin is not position-independent"
  readelf -dW "$bin" | grep -q '(FLAGS_1).*PIE' || fail "$bin is not a PIE program"
  readelf -lW "$bin" | grep -q 'GNU_RELRO' || fail "$bin has no RELRO segment"
  readelf -dW "$bin" | grep -q '(FLAGS_1).*NOW' || fail "$bin is not bound now (partial RELRO)"
  if readelf -lW "$bin" | grep -q 'INTERP'; then
    if command -v hardening-check >/dev/null; then
      out="$(hardening-check "$bin" 2>&1)" || fail "hardening-check: $out"
    fi
  else
    readelf -lW "$bin" | grep -q 'DYNAMIC' || fail "$bin is linked static but not static-pie"
  fi
}
check_compile_flags

# An installed tree under prefix: the files, and the program run from an
# empty directory that must stay empty.
check_tree() {
  local prefix="$1" doc="$1/share/doc/folvane"
  [ -x "$prefix/bin/folvane" ] || fail "$prefix/bin/folvane missing"
  check_hardening "$prefix/bin/folvane"
  gzip -t "$prefix/share/man/man1/folvane.1.gz" 2>/dev/null || fail "$prefix: gzipped manual page missing"
  [ -f "$doc/README.md" ] || fail "$prefix: README missing"
  [ -f "$doc/copyright" ] || fail "$prefix: copyright file missing"
  gzip -t "$doc/changelog.gz" 2>/dev/null || fail "$prefix: gzipped changelog missing"
  check_completion "$prefix/share/bash-completion/completions/folvane"
  for f in "${examples[@]}"; do
    [ -f "$doc/examples/$f" ] || fail "$prefix: example $f missing"
  done
  for w in folvane-node-pty folvane-node-socket; do
    [ -x "$doc/examples/$w" ] || fail "$prefix: example $w is not executable"
  done
  local empty="$tmp/empty"
  rm -rf "$empty" && mkdir "$empty"
  out="$(cd "$empty" && "$prefix/bin/folvane" --version)" || fail "$prefix: --version failed"
  [ "$out" = "folvane $version" ] || fail "$prefix: --version says '$out'"
  out="$(cd "$empty" && "$prefix/bin/folvane" --help)" || fail "$prefix: --help failed"
  grep -qF "$doc/README.md" <<<"$out" || fail "$prefix: --help does not name $doc/README.md"
  [ -z "$(ls -A "$empty")" ] || fail "$prefix: --help or --version left files: $(ls -A "$empty")"
}

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
check_tree "$tmp/prefix"
echo "package: cmake --install tree ok"

rm -f "$build"/folvane_*.deb
(cd "$build" && cpack -G DEB >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log"; fail "cpack failed"; }
deb="$(ls "$build"/folvane_"$version"_*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
dpkg-deb -x "$deb" "$tmp/root"
# Every shared library the program needs comes from a package it depends on
# (none when it is linked statically).
needed="$(readelf -d "$tmp/root/usr/bin/folvane" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
for lib in $needed; do
  path="$(ldconfig -p | awk -v lib="$lib" '$1 == lib && !found { print $NF; found = 1 }')"
  [ -n "$path" ] || fail "no $lib on this system"
  owner="$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null)" ||
    fail "no package owns $path"
  pkg="${owner%%:*}"
  grep -qE "(^|, )$pkg( |,|$)" <<<"$depends" || fail "the program needs $lib from $pkg, the package does not depend on it ($depends)"
done
check_tree "$tmp/root/usr"
# Debian's own norms: a maintainer who is not on localhost, the program stripped, lintian clean.
dpkg-deb -f "$deb" Maintainer | grep -qv '@localhost' || fail "the maintainer is on localhost"
! readelf -S "$tmp/root/usr/bin/folvane" | grep -q '\.symtab' || fail "the packaged program is not stripped"
out="$(lintian --fail-on error,warning "$deb" 2>&1)" || fail "lintian: $out"
echo "package: $(basename "$deb") unpacks ok (needs: ${needed//$'\n'/ }; Depends: ${depends:-nothing})"

if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W folvane >/dev/null 2>&1; then
  installed=1
  dpkg -i "$deb" >/dev/null
  check_tree /usr
  dpkg -r folvane >/dev/null
  installed=""
  dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | while read -r f; do
    [ -d "$f" ] || [ ! -e "$f" ] || fail "$f is left after dpkg -r"
  done
  echo "package: dpkg -i and dpkg -r ok"
else
  echo "package: dpkg -i / -r skipped (needs root and no folvane package installed)"
fi
