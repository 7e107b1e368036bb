#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and AddressSanitizer and runs each in turn:
# the stored-document decoders, the agent server's request lines, then the readers of files the
# user opens (images with their limits, project files, the recording documents).
#   scripts/fuzz.sh [seconds]        per target, default 180
# Extra arguments after the seconds go to libFuzzer. Findings land in build-fuzz/findings.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-180}"
shift || true
build="$root/build-fuzz"
# The core needs clang 16 or newer (parenthesised aggregate initialisation); Debian 12 has
# it as clang-16 with libclang-rt-16-dev. ZORV_FUZZ_CXX overrides the choice.
cxx="${ZORV_FUZZ_CXX:-}"
if [ -z "$cxx" ]; then
    for candidate in clang++-19 clang++-18 clang++-17 clang++-16 clang++; do
        if command -v "$candidate" >/dev/null; then cxx="$candidate"; break; fi
    done
fi
[ -n "$cxx" ] || { echo "fuzz.sh: no clang++ found (apt-get install clang-16 libclang-rt-16-dev)" >&2; exit 1; }
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$(command -v "$cxx")" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitize" \
    -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCH=OFF -DZORV_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" --target zorvcore fuzz-files

link="$build/libzorvcore.a $(pkg-config --libs icu-uc icu-i18n) -lpthread"
"$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer $sanitize -I"$root" \
    "$root/fuzz/FuzzDecoders.cpp" $link -o "$build/fuzz-decoders"
"$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer $sanitize -I"$root" -I"$root/tests" \
    "$root/fuzz/FuzzAgent.cpp" $link -o "$build/fuzz-agent"

mkdir -p "$build/findings"
# A single input may not take more than 2 GiB or 10 seconds: either is a finding.
for target in decoders agent files; do
    corpus="$build/corpus-$target"
    mkdir -p "$corpus"
    cp -n "$root/fuzz/corpus/$target"/* "$corpus"/ 2>/dev/null || true
    # The file readers run Qt's image plugins, which load their own libraries.
    [ "$target" = files ] && export QT_QPA_PLATFORM=offscreen
    "$build/fuzz-$target" "$corpus" \
        -dict="$root/fuzz/$target.dict" \
        -artifact_prefix="$build/findings/$target-" \
        -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 "$@"
done
