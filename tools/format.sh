#!/usr/bin/env bash
# Formats every C++ file that git tracks with the committed .clang-format, or,
# with --check, only lists the files that are not formatted and fails if any is.
# Generated files (the Unicode tables) keep the form their generator gives them.
# Usage: tools/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
mode=format
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  *) echo "usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac
command -v clang-format >/dev/null || { echo "tools/format.sh: clang-format is not installed (apt-get install clang-format)" >&2; exit 2; }

mapfile -t files < <(git ls-files '*.cpp' '*.hpp' ':!:tallyform/src/unicode/unicode_tables.cpp')
if [ "$mode" = format ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format -i --style=file
  exit 0
fi
# One clang-format a file (it stops at the first file that differs), many at once.
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P "$(nproc)" sh -c \
  'for file; do clang-format --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || echo "$file"; done' sh |
  sort)
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'not formatted: %s\n' "${unformatted[@]}" >&2
  echo "tools/format.sh: ${#unformatted[@]} file(s) differ from .clang-format; run tools/format.sh" >&2
  exit 1
fi
echo "tools/format.sh: all ${#files[@]} files are formatted"
