#!/usr/bin/env bash
# What CI runs (.ci/run), in named stages:
#   install  the Debian packages of tools/packages (tools/install-packages.sh)
#   format   every C++ file as .clang-format has it (tools/format.sh --check)
#   build    everything into ./build, warnings as errors
#   suite    every test with ctest; a test without labels fails it too
#   win32    the settings store built for Windows, its tests under Wine
#            (tools/test-win32.sh), warnings as errors
#   fuzz     each fuzz target from its seeds for a short time (tools/fuzz.sh);
#            its clang build keeps warnings as warnings: clang warns inside GCC's
#            C++ library that it builds against (std::stable_sort uses a helper
#            that C++23 deprecates), which no change of ours removes, and the
#            build stage already stops on the warnings of our own code
# A failed stage prints "stage NAME failed (exit status N)" at once and again at
# the end, and the script fails. The stages after it still run, but for those
# that need it: nothing runs without the packages, the suite not without the build.
set -uo pipefail
cd "$(dirname "$0")/.."

results=()
failed=()

# Runs one stage, a single command: it passes or fails as that command does.
run_stage() {
  local name=$1 started=$SECONDS status=0
  shift
  echo "=== stage $name: $*"
  "$@" || status=$?
  local took=$((SECONDS - started))
  if [ "$status" -eq 0 ]; then
    echo "=== stage $name passed in $took s"
    results+=("$name passed in $took s")
  else
    echo "=== stage $name failed (exit status $status) after $took s"
    results+=("$name failed (exit status $status) after $took s")
    failed+=("stage $name failed (exit status $status)")
  fi
  return "$status"
}

skip_stage() {
  echo "=== stage $1 skipped: $2"
  results+=("$1 skipped: $2")
}

finish() {
  echo "=== stages:"
  printf '  %s\n' "${results[@]}"
  if [ ${#failed[@]} -eq 0 ]; then
    echo "tools/test.sh: every stage passed"
    exit 0
  fi
  printf 'tools/test.sh: %s\n' "${failed[@]}"
  exit 1
}

# Every test carries its labels (cmake/quillmere.cmake); the configure refuses a
# test added without them, this catches one that got past it.
suite() {
  local unlabelled
  unlabelled=$(ctest --test-dir build -N -LE . | grep 'Test *#') || true
  if [ -n "$unlabelled" ]; then
    echo "tests without labels (give them LABELS, cmake/quillmere.cmake):" >&2
    echo "$unlabelled" >&2
    return 1
  fi
  ctest --test-dir build --output-on-failure -j "$(nproc)"
}

run_stage install bash tools/install-packages.sh || finish
run_stage format bash tools/format.sh --check
if run_stage build bash tools/build.sh build -DQUILLMERE_WARNINGS_AS_ERRORS=ON; then
  run_stage suite suite
else
  skip_stage suite "the build failed"
fi
run_stage win32 bash tools/test-win32.sh build-win32 -DQUILLMERE_WARNINGS_AS_ERRORS=ON
run_stage fuzz bash tools/fuzz.sh --seconds 20
finish
