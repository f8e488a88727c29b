#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh cmake g++ make libncurses-dev libgtest-dev libvterm-dev tmux
scripts/build.sh build
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
