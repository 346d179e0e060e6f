#!/usr/bin/env bash
# The armhf lane of test.sh (`./test.sh armhf`): every test built for 32-bit
# ARM. On an x86-64 machine it installs the cross-build, builds with
# cmake/armhf-toolchain.cmake and runs the headless tests under qemu-user;
# the end-to-end (Xvfb) and interop (lrzsz) tests stay with the native lane.
# On an armhf machine everything is built and run natively, but for the
# Wayland test, which has a lane of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

if [ "$(dpkg --print-architecture)" = armhf ]; then
  kolvane_setup_test
  configure=()
  skip=(-LE wayland) # the wayland lane's
else
  kolvane_setup_armhf
  configure=(-DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake)
  skip=(-LE 'e2e|interop')
fi

# Line tables only, as in test.sh: enough for a stack, and quicker to build.
cmake -S . -B build-armhf -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "${configure[@]}"
cmake --build build-armhf -j "$jobs"
if ! file -b build-armhf/src/app/kolvane | grep -q 'ELF 32-bit.*ARM'; then
  echo "build-armhf/src/app/kolvane is not a 32-bit ARM program: $(file -b build-armhf/src/app/kolvane)" >&2
  exit 1
fi
ctest --test-dir build-armhf --output-on-failure -j "$jobs" "${skip[@]}"
