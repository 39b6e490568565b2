#!/usr/bin/env bash
# The Win32 stage: builds platform/win32, the settings module and the settings
# store with MinGW-w64 (tools/win32) and runs their tests under Wine, in a new
# prefix in a temporary folder, headless. Every step is bounded by a timeout, so
# the stage cannot hang. Further arguments go to cmake (tools/test.sh gives
# -DQUILLMERE_WARNINGS_AS_ERRORS=ON).
# Usage: tools/test-win32.sh [build folder] [cmake argument...]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-win32}
shift || true
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
started=$(date +%s)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
timeout 120 cmake -S tools/win32 -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/mingw-w64-toolchain.cmake" "${launcher[@]}" "$@" >/dev/null
timeout 600 cmake --build "$build_dir"
built=$(date +%s)

prefix_root=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-wine-XXXXXX")
export WINEPREFIX="$prefix_root/prefix" WINESERVER="$wineserver" QUILLMERE_WINE="$wine"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
finish() {
  timeout 20 "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$prefix_root"
}
trap finish EXIT

# Wine's processes get no descriptors of ours (ctest's pipes, the caller's locks).
run_closed() { "$@" </dev/null >/dev/null 2>&1 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; }

run_closed timeout 120 "$wine" wineboot -i
# A crashing test ends with its code instead of waiting on a dialog.
run_closed timeout 60 "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
run_closed timeout 20 "$wineserver" -w
# One server for every test (starting one costs seconds); it ends 30 s after the
# last client at the latest, and is killed when this script ends.
run_closed timeout 20 "$wineserver" -p30
# Start Wine's own services now, away from ctest's pipes: started by the first
# test, they would hold that test's output open until they end.
run_closed timeout 60 "$wine" cmd /c exit
booted=$(date +%s)

status=0
timeout 300 ctest --test-dir "$build_dir" --output-on-failure -j4 --timeout 90 || status=$?
ended=$(date +%s)
echo "Win32 stage: build $((built - started)) s, prefix $((booted - built)) s, tests $((ended - booted)) s"
exit "$status"
