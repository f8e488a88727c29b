#!/usr/bin/env bash
# Installs what is missing, checks that every include points down a floor,
# builds, and runs every test: the suite, the package check (install tree,
# Debian package, manual page), the fuzz targets for a short while each, and
# the suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
# Build and tests; inetutils-telnet and socat are the real telnet client and
# relay of the line tests; groff-base, man-db and dpkg-dev lint the manual
# page and make the Debian package, lintian checks it.
scripts/deps.sh cmake g++ make pkg-config libncurses-dev libgtest-dev libvterm-dev tmux clang libclang-rt-14-dev \
  inetutils-telnet socat groff-base man-db dpkg-dev lintian
scripts/check_floors.sh
scripts/build.sh build -DFOLVANE_TESTS=ON
ctest --test-dir build --no-tests=error --output-on-failure -j"$(nproc)" --timeout 300
scripts/check_package.sh build
scripts/fuzz_all.sh
scripts/sanitize.sh
