#!/usr/bin/env bash
# Builds the whole project under a sanitizer (GCC) in its own build folder and
# runs the tests there.
#
#   tools/sanitize.sh address [--build-dir DIR] [CTEST ARGUMENT...]
#   tools/sanitize.sh thread [--build-dir DIR] [CTEST ARGUMENT...]
#
# address: AddressSanitizer with UBSan and leak checking, the whole suite
#          (build-asan). Leaks kept by libraries we do not own are listed in
#          tools/lsan-suppressions.txt.
# thread:  ThreadSanitizer, the tests that use threads (build-tsan): those with
#          the ctest label threads (cmake/quillmere.cmake). A new test that
#          starts threads or shares objects between them carries that label.
#          Races inside libraries we do not own are listed in
#          tools/tsan-suppressions.txt.
# Further arguments go to ctest (say -R GpuThreads to run fewer tests). Set
# CMAKE_BUILD_PARALLEL_LEVEL to limit the build, SANITIZE_TEST_JOBS the tests
# run at once (default 4).
#
# Not part of CI (too slow); run before an issue that touches input or threads
# is resolved.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

mode=${1:-}
shift || true
case $mode in
  address)
    build_dir=build-asan
    flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    selection=()
    ;;
  thread)
    build_dir=build-tsan
    flags="-fsanitize=thread -fno-omit-frame-pointer"
    selection=(-L threads)
    ;;
  *)
    echo "usage: tools/sanitize.sh address|thread [--build-dir DIR] [CTEST ARGUMENT...]" >&2
    exit 2
    ;;
esac
if [ "${1:-}" = --build-dir ]; then
  build_dir=$2
  shift 2
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
nice cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$flags" "-DCMAKE_SHARED_LINKER_FLAGS=$flags" >/dev/null
nice cmake --build "$build_dir"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
if [ "$mode" = address ]; then
  # The Vulkan loader unloads the driver when an instance is destroyed; the blocks
  # that the driver's globals still point at then look leaked, and their stacks end
  # in an unknown module that no suppression can name. Loaded in advance, the
  # driver stays mapped and the leak check sees those pointers. The driver then
  # comes before the ASan runtime in the library list, which is harmless here.
  for icd in /usr/share/vulkan/icd.d/lvp_icd.*.json; do
    driver=$(sed -n 's/.*"library_path": *"\([^"]*\)".*/\1/p' "$icd" 2>/dev/null || true)
    if [ -n "$driver" ] && [ -e "$driver" ]; then
      export LD_PRELOAD="$driver${LD_PRELOAD:+ $LD_PRELOAD}"
      ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
      break
    fi
  done
fi
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$repo/tools/lsan-suppressions.txt:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$repo/tools/tsan-suppressions.txt}
nice ctest --test-dir "$build_dir" --output-on-failure -j "${SANITIZE_TEST_JOBS:-4}" "${selection[@]}" "$@"
