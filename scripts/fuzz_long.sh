#!/usr/bin/env bash
# Runs every libFuzzer target for a longer while (FUZZ_SECONDS each, default 300) in the
# clang sanitizer build build-fuzz, from its seeds; a crash stops the script with the
# target's output and the input that caused it (left in build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-300}
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKAVIR_TESTS=ON -DKAVIR_FUZZ=ON -DKAVIR_SANITIZE=ON \
  -DKAVIR_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target $(cd tests/fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')
ctest --test-dir build-fuzz -L fuzz --output-on-failure -j "$(nproc)" --timeout $((seconds + 120))
