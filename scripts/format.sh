#!/usr/bin/env bash
# Formats every C++ file of the project with .clang-format, or with --check lists the files that
# differ and fails. Uses the clang-format that scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--check" ]; then
  # Test and benchmark files compile in batches: each keeps its own names in its own namespace
  # (the unity note in CMakeLists.txt), or a neighbour's helper could be called in its place.
  mapfile -t unnamed < <(git ls-files -z -- 'tests/*.cpp' 'bench/*.cpp' ':!:tests/agent/node/**' \
    ':!:*/programs/*' ':!:tests/helpers/*' ':!:tests/support/*' ':!:bench/tools/*' |
    xargs -0 grep -lE '^namespace \{|^(TEST|TYPED_TEST|BENCHMARK)[A-Z_]*\(' |
    xargs -r grep -L '^namespace ZORV_UNITY_ID {$' || true)
  if [ ${#unnamed[@]} -gt 0 ]; then
    echo "Zorvik: these test files keep names outside 'namespace { namespace ZORV_UNITY_ID {':"
    printf '  %s\n' "${unnamed[@]}"
    exit 1
  fi
fi
command -v clang-format >/dev/null || { echo "Zorvik: clang-format is not installed (scripts/setup.sh --test)"; exit 1; }
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' ':!:tests/agent/node/**')
if [ "${1:-}" = "--check" ]; then
  # Many files per clang-format run and one run per core: starting clang-format costs more
  # than checking a file.
  mapfile -t differing < <(printf '%s\0' "${files[@]}" |
    xargs -0 -P "$(nproc)" -n 64 clang-format --dry-run --Werror 2>&1 |
    sed -nE 's/^(.+):[0-9]+:[0-9]+: error: .*clang-format-violations.*$/\1/p' | sort -u)
  if [ ${#differing[@]} -gt 0 ]; then
    echo "Zorvik: these files differ from .clang-format (run scripts/format.sh):"
    printf '  %s\n' "${differing[@]}"
    exit 1
  fi
  echo "Zorvik: all ${#files[@]} C++ files match .clang-format"
  exit 0
fi
clang-format -i "${files[@]}"
