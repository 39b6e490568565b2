#!/usr/bin/env bash
# Runs one Windows program under Wine for ctest (set as CMAKE_CROSSCOMPILING_EMULATOR).
# tools/test-win32.sh prepares the prefix and keeps one wineserver running; this
# only closes the descriptors it inherited (so that no Wine process holds ctest's
# pipes or locks open) and bounds the run.
set -uo pipefail
for fd in $(ls /proc/$$/fd); do
  if [ "$fd" -gt 2 ]; then eval "exec $fd>&-" 2>/dev/null; fi
done
exec timeout --kill-after=5 90 "${QUILLMERE_WINE:-/usr/lib/wine/wine64}" "$@"
