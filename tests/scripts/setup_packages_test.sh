#!/usr/bin/env bash
# Each script's set-up asks apt for its own packages only: running the
# program must not pull in GoogleTest, Google Benchmark, libvterm or the
# X tools the tests drive it with. The install step is replaced by one that
# records what it was asked for, so nothing is installed here.
# Then the program is configured as run.sh does, with GoogleTest and Google
# Benchmark made unfindable: the build must not need them.
set -uo pipefail
src=$1
cmake_command=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

asked_for() {  # the packages one set-up function asks to install
  (
    source "$src/scripts/setup.sh"
    kolvane_install() { printf '%s\n' "$@"; }
    dpkg() { [ "$1" = --print-foreign-architectures ] && echo armhf; }
    "$1"
  ) | sort -u
}

# function | packages it must ask for | packages it must not ask for
cases=(
  "kolvane_setup|qt6-base-dev libasound2-dev cmake|libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev xvfb xdotool imagemagick socat lrzsz picocom xterm"
  "kolvane_setup_test|qt6-base-dev libgtest-dev libgmock-dev xvfb xdotool imagemagick socat lrzsz|libbenchmark-dev libvterm-dev picocom xterm"
  "kolvane_setup_bench|qt6-base-dev libbenchmark-dev libvterm-dev xvfb xdotool picocom xterm socat lrzsz|libgtest-dev libgmock-dev"
  "kolvane_setup_armhf|qt6-base-dev:armhf libgtest-dev:armhf g++-arm-linux-gnueabihf qemu-user-static|libbenchmark-dev libvterm-dev picocom xterm"
)
for c in "${cases[@]}"; do
  IFS='|' read -r fn wanted unwanted <<<"$c"
  list=$(asked_for "$fn")
  [ -n "$list" ] || fail "$fn asks for nothing"
  for p in $wanted; do
    grep -qx -- "$p" <<<"$list" || fail "$fn does not ask for $p"
  done
  for p in $unwanted; do
    grep -qx -- "$p" <<<"$list" && fail "$fn asks for $p, which it does not need"
  done
done

# Each top-level script uses the set-up made for it.
for s in "run.sh kolvane_setup" "test.sh kolvane_setup_test" "bench.sh kolvane_setup_bench"; do
  read -r script fn <<<"$s"
  grep -qx "$fn" "$src/$script" || fail "$script does not call $fn"
done

build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
if ! "$cmake_command" -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVANE_TESTS=OFF \
     -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON \
     -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$build/configure.log" 2>&1; then
  cat "$build/configure.log"
  fail "the program does not configure without the test and benchmark packages"
fi

[ "$failures" -eq 0 ] && echo "every set-up asks for its own packages only"
[ "$failures" -eq 0 ]
