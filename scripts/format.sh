#!/usr/bin/env bash
# Formats every C++ file of the project with .clang-format, or with --check lists the files that
# differ and fails. Uses the clang-format that scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' ':!:tests/agent/node/**')
if [ "${1:-}" = "--check" ]; then
  differing=()
  for f in "${files[@]}"; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || differing+=("$f")
  done
  if [ ${#differing[@]} -gt 0 ]; then
    echo "Zorvik: these files differ from .clang-format (run scripts/format.sh):"
    printf '  %s\n' "${differing[@]}"
    exit 1
  fi
  echo "Zorvik: all ${#files[@]} C++ files match .clang-format"
  exit 0
fi
clang-format -i "${files[@]}"
