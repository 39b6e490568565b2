#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang-19 (libFuzzer, AddressSanitizer and
# UBSan) in their own build folder and runs each for a given time, starting from
# seeds gathered from the project's fixtures (the formula tables, the test faces,
# the built-in face) with the target's dictionary.
#
#   tools/fuzz.sh [--seconds N] [--jobs N] [--build-dir DIR] [TARGET...]
#
# TARGET is a name such as formula or svg_text (all targets when none is given);
# --seconds is the time for each target (default 60), --jobs the number of
# fuzzing processes per target sharing its corpus (default 1). Set
# CMAKE_BUILD_PARALLEL_LEVEL to limit the build's parallelism.
#
# The corpus of each target grows in DIR/fuzz-runs/<target>/corpus and is kept
# between runs; at the end it is merged down to the inputs that add coverage.
# Each target's line gives its executions, corpus size, findings and slowest
# input. A finding (crash, failed check, leak, timeout, out of memory) is kept
# in DIR/fuzz-runs/<target>/findings until the target's next run, printed, and
# makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

seconds=60
jobs=1
build_dir=build-fuzz
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --build-dir) build_dir=$2; shift 2 ;;
    -*) echo "usage: tools/fuzz.sh [--seconds N] [--jobs N] [--build-dir DIR] [TARGET...]" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
all_targets=(formula face_formula svg_text face_metadata setting_arguments registry_hive raster_request)
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
nice cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 "${launcher[@]}" \
  "-DCMAKE_C_FLAGS=$sanitizers" "-DCMAKE_CXX_FLAGS=$sanitizers" -DQUILLMERE_FUZZ=ON >/dev/null
nice cmake --build "$build_dir" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$repo/tools/lsan-suppressions.txt:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# One file per line of the input, prefixed with the bytes given as printf escapes.
lines_to_files() {
  local prefix=$1 out=$2 name=$3 n=0 line
  while IFS= read -r line; do
    printf -- "$prefix%s" "$line" >"$out/$name-$n"
    n=$((n + 1))
  done
}

# One file for each argument, its bytes given as printf escapes.
escapes_to_files() {
  local out=$1 name=$2 n=0 escapes
  shift 2
  for escapes in "$@"; do
    printf -- "$escapes" >"$out/$name-$n"
    n=$((n + 1))
  done
}

write_seeds() {
  local target=$1 out=$2
  rm -rf "$out" && mkdir -p "$out"
  local tables=(tallyform/src/*/testdata/*.table tallyform/src/*/*/testdata/*.table)
  local inputs=(core/src/metadata/formula/testdata/*.input)
  case $target in
    formula)
      sed -n 's/^> //p' "${tables[@]}" | lines_to_files '' "$out" table
      cat "${inputs[@]}" | lines_to_files '' "$out" face
      ;;
    face_formula)
      # Eight time bytes: the test time (all zero), and 2026-12-14 15:48:01.124.
      cat "${inputs[@]}" | lines_to_files '\x00\x00\x00\x00\x00\x00\x00\x00' "$out" test-time
      lines_to_files '\x1a\x00\x0b\x0d\x0f\x30\x01\x1f' "$out" at-time <core/src/metadata/formula/testdata/at_time.input
      sed -n 's/^> //p' "${tables[@]}" | lines_to_files '\x00\x00\x00\x00\x00\x00\x00\x00' "$out" table
      ;;
    svg_text | face_metadata)
      git ls-files '*.svg' | while read -r face; do cp "$face" "$out/$(echo "$face" | tr / _)"; done
      ;;
    setting_arguments)
      # Arguments separated by NUL bytes.
      escapes_to_files "$out" arguments '--glass\x00true' '--glass\x00true\x00--glass\x00false' \
        '--snow\x00--glass\x00true' '--glass' '--glass\x00 true' '--fieldcolor\x00 850000 ' \
        '--Glass\x00true\x00--glass=true' '/s\x00--hours\x00auto\x00--speed\x00-5\x00--mode\x00on' \
        '/p\x00123\x00--backgroundcolor\x00#102030\x00--snowfall\x00false' \
        'face.svg\x00--speed\x002147483648\x00--mode\x00off\x00--hours\x0024\x00--snow\x00--snow'
      ;;
    raster_request)
      # Payloads of the raster child's requests: a tag, its fields, the CPU seconds.
      escapes_to_files "$out" request '\x04\x0a\x00\x00\x00' '\x05\x04\x00\x00\x00hand\x0a\x00\x00\x00' \
        '\x06\x03\x00\x00\x00pin\x0a\x00\x00\x00' \
        '\x07\x02\x00\x00\x00\x03\x00\x00\x00pin\x04\x00\x00\x00hand\x0a\x00\x00\x00' \
        '\x01\x10\x00\x00\x00\x00\x00\x00\x00\x0a\x00\x00\x00'
      ;;
    registry_hive)
      printf 'REGEDIT4\n\n' >"$out/empty"
      printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quillmere\\Frostvale]\n"glass"=dword:00000001\n"fieldcolor"="#850000"\n"snow"=dword:00000000\n' >"$out/frostvale"
      printf 'REGEDIT4\r\n; edited by hand\r\n\r\n[hkey_current_user\\Software\\Quillmere\\Frostvale]\r\n"glass"=dword:1\r\n  "fieldcolor" = "#850000"   \r\n"quote\\"d"="a \\\\ b"\n"multi"=hex(7):61,00,00,00,\\\n    62,00,00,00,00,00\n@=hex:\n\n[HKEY_CURRENT_USER\\Software\\Other]\n"q"=hex(b):01,00,00,00,00,00,00,00' >"$out/edited"
      ;;
    *) echo "tools/fuzz.sh: no seeds for $target" >&2; exit 2 ;;
  esac
}

# Prints a finding so that it can be read in a CI log and rebuilt from it.
show_finding() {
  local file=$1 binary=$2
  echo "--- finding $file ($(stat -c %s "$file") bytes); reproduce with: $binary $file"
  od -A d -c "$file" | head -n 40
  echo "--- base64:"
  head -c 65536 "$file" | base64
}

failed=0
for target in "${targets[@]}"; do
  binary=$repo/$build_dir/bin/fuzz_$target
  work=$build_dir/fuzz-runs/$target
  mkdir -p "$work/corpus" "$work/findings" "$work/logs"
  write_seeds "$target" "$work/seeds"
  rm -f "$work"/logs/* "$work"/findings/*

  pids=()
  for job in $(seq 1 "$jobs"); do
    nice "$binary" "$work/corpus" "$work/seeds" -dict="fuzz/$target.dict" -max_total_time="$seconds" \
      -timeout=20 -reload=10 -entropic_scale_per_exec_time=1 -print_final_stats=1 \
      -artifact_prefix="$work/findings/" \
      >"$work/logs/job-$job.log" 2>&1 &
    pids+=($!)
  done
  status=0
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done

  # The corpus merged down to the inputs that add coverage, then each of them
  # run once to find the slowest.
  rm -rf "$work/merged" && mkdir -p "$work/merged"
  nice "$binary" -merge=1 -timeout=20 "$work/merged" "$work/corpus" "$work/seeds" >"$work/logs/merge.log" 2>&1 || status=1
  rm -rf "$work/corpus" && mv "$work/merged" "$work/corpus"
  slowest=$(find "$work/corpus" -type f -print0 | xargs -0 -r "$binary" -timeout=20 2>&1 |
    sed -n 's/^Executed \(.*\) in \([0-9]*\) ms$/\2 ms (\1)/p' | sort -n | tail -n 1 || true)

  executions=$(sed -n 's/^stat::number_of_executed_units: //p' "$work"/logs/job-*.log | awk '{ n += $1 } END { print n + 0 }')
  findings=$(find "$work/findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  echo "fuzz_$target: ${executions:-0} executions, corpus $(find "$work/corpus" -type f | wc -l) inputs," \
    "$(echo -n "$findings" | grep -c . || true) findings, slowest input ${slowest:-none}"
  if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
    failed=1
    for log in "$work"/logs/*.log; do
      # From the first report of a sanitizer, a check or libFuzzer itself on; else the log's end.
      report=$(sed -n '/ERROR\|=== fuzz check failed\|runtime error/,$p' "$log" | head -n 100)
      echo "--- $log"
      if [ -n "$report" ]; then echo "$report"; else tail -n 30 "$log"; fi
    done
    for file in $findings; do show_finding "$file" "$binary"; done
  fi
done
exit "$failed"
