#!/usr/bin/env bash
# Formats every C++ file of the repository with the checked-in .clang-format; with --check it
# changes nothing and fails, naming the files, when any file is not formatted (run by ctest).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  clang-format --dry-run -Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
