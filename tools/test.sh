#!/usr/bin/env bash
# Installs what is needed, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-packages.sh
bash tools/build.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)"
bash tools/test-win32.sh build-win32
bash tools/fuzz.sh --seconds 20  # each fuzz target from its seeds; a finding fails and prints the input
