#!/usr/bin/env bash
# Installs what is missing, then builds and runs the tests in lanes, each
# in its own build folder:
#   native   every test but the Wayland one, headless under ctest
#   wayland  the program's end-to-end test on a Wayland compositor (the
#            ctest label wayland), alone so nothing else loads the compositor
#   tsan     the threaded tests under ThreadSanitizer
#   asan     every test but the Wayland one under AddressSanitizer and UBSan;
#            one undefined-behaviour report fails the test it occurs in
#   armhf    every headless test built for 32-bit ARM, under qemu-user
#            (scripts/test_armhf.sh)
# ./test.sh runs every lane; ./test.sh LANE... runs those. A lane that fails,
# in its build or its tests, does not stop the lanes after it; the summary
# at the end names each lane's result, and the exit status is 1 when any
# lane failed.
set -uo pipefail
cd "$(dirname "$0")"

all_lanes=(native wayland tsan asan armhf)
lanes=("$@")
[ ${#lanes[@]} -eq 0 ] && lanes=("${all_lanes[@]}")
for lane in "${lanes[@]}"; do
  case " ${all_lanes[*]} " in
    *" $lane "*) ;;
    *) echo "usage: $0 [$(IFS='|'; echo "${all_lanes[*]}")]..." >&2; exit 2 ;;
  esac
done

source scripts/setup.sh
# The packages of every lane; the armhf lane's script adds the cross-build's.
kolvane_setup_test
[ $? -eq 0 ] || { echo "test.sh: the packages could not be installed" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
# Line tables are all a failing test's or a sanitizer's stack needs; full
# debug information makes the builds a third slower.
lines_only=-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

lane_native() {
  cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$lines_only"
  cmake --build build-test -j "$jobs"
  ctest --test-dir build-test --output-on-failure -j "$jobs" -LE wayland
}

lane_wayland() {
  cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$lines_only"
  cmake --build build-test -j "$jobs"
  ctest --test-dir build-test --output-on-failure -L wayland
}

lane_tsan() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVANE_TSAN=ON
  cmake --build build-tsan -j "$jobs" --target threaded_tests
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads
}

lane_asan() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$lines_only" -DKOLVANE_ASAN=ON
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS="detect_stack_use_after_return=1 strict_init_order=1" \
  UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1" \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt print_suppressions=0" \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE wayland
}

lane_armhf() {
  scripts/test_armhf.sh
}

# Each lane runs in a subshell of its own with -e, so that its first failing
# step ends that lane only.
results=()
status=0
for lane in "${lanes[@]}"; do
  echo "== lane $lane"
  start=$SECONDS
  (set -e; "lane_$lane")
  rc=$?
  if [ $rc -eq 0 ]; then
    results+=("$lane: passed ($((SECONDS - start)) s)")
  else
    results+=("$lane: FAILED, exit status $rc ($((SECONDS - start)) s)")
    status=1
  fi
done

echo "== summary"
printf '%s\n' "${results[@]}"
exit $status
