#!/usr/bin/env bash
# Installs what is missing, builds every test and runs them headless under
# ctest; then builds the threaded tests with ThreadSanitizer and runs those,
# and builds everything with AddressSanitizer and UBSan and runs it all again.
set -euo pipefail
cd "$(dirname "$0")"
# ./test.sh armhf: the tests built for 32-bit ARM instead.
if [ "${1:-}" = armhf ]; then
  exec scripts/test_armhf.sh
fi
source scripts/setup.sh
kolvane_setup_test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-test -j "$jobs"
status=0
ctest --test-dir build-test --output-on-failure -j "$jobs" || status=1

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVANE_TSAN=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target threaded_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads || status=1

# AddressSanitizer and UBSan over the whole project, every test included;
# one undefined-behaviour report fails the test it occurs in.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVANE_ASAN=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS="detect_stack_use_after_return=1 strict_init_order=1" \
UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1" \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=1

exit $status
