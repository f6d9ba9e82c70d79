#!/usr/bin/env bash
# Builds the suite and runs every test, then the unit tests again, each file in one
# process in shuffled order. With --sanitize the build and the tests run under
# AddressSanitizer and UndefinedBehaviorSanitizer. Installs the Debian packages the build
# and the tests need when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${build_packages[@]}" "${test_packages[@]}"
dir=build
flags=(-DKAVIR_WERROR=ON -DKAVIR_TESTS=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  flags+=(-DKAVIR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
fi
generator=()
# A build folder keeps the generator it was made with; a new one uses Ninja when it is there.
[ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B "$dir" "${generator[@]}" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 120 -LE shuffled --no-tests=error
# The unit tests once more, each file in one process in shuffled order.
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 120 -L shuffled --no-tests=error
