#!/usr/bin/env bash
# Configures and builds into ./build (or the folder given as $1); further
# arguments go to cmake (tools/test.sh gives -DQUILLMERE_WARNINGS_AS_ERRORS=ON).
# Uses ccache when the machine has it (worktrees of one machine then share
# compiled objects).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
cmake --build "$build_dir"
