#!/usr/bin/env bash
# Installs the Debian packages Kolvane needs, skipping apt entirely when
# they are all present. Sourced by run.sh, test.sh, bench.sh and
# package.sh; each asks only for its own set: kolvane_setup to build and
# run the program, kolvane_setup_test to build and run the tests,
# kolvane_setup_bench for the benchmarks, kolvane_setup_package for the
# Debian packages. kolvane_setup_armhf adds the 32-bit ARM cross-build: a
# cross compiler, qemu-user and the armhf libraries through Debian
# multiarch, beside (never instead of) the native ones.
# Being sourced, the file leaves the caller's shell options alone: each
# function returns non-zero at its first failing step whatever they are.

# Building and running the program.
KOLVANE_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libx11-dev libasound2-dev fonts-dejavu-core
)

# The tests: GoogleTest, the X server and tools the end-to-end tests drive
# the program with, a Wayland compositor and Qt's Wayland plugin for the
# program on Wayland, socat and lrzsz for XModem against a real peer, and
# groff to render the manual page.
KOLVANE_TEST_PACKAGES=(
  libgtest-dev libgmock-dev
  socat lrzsz xvfb xauth xdotool x11-apps x11-utils imagemagick
  weston qt6-wayland groff-base
)

# The host's Qt tools (moc, rcc, uic) serve the cross-build.
KOLVANE_ARMHF_PACKAGES=(
  g++-arm-linux-gnueabihf qemu-user-static qt6-base-dev-tools file
  qt6-base-dev:armhf libgl-dev:armhf libx11-dev:armhf libasound2-dev:armhf
  libgtest-dev:armhf libgmock-dev:armhf
)

# The benchmarks: Google Benchmark, libvterm's parser as a yardstick, an X
# server to run the program on, the program a user would run instead
# (picocom in xterm), measured side by side with ours, the X damage
# library that watches both windows' repaints, and lrzsz behind socat, the
# peer and the yardstick of XModem.
KOLVANE_BENCH_PACKAGES=(
  libbenchmark-dev libvterm-dev
  xvfb xdotool picocom xterm socat lrzsz libxdamage-dev
)

# The Debian packages (package.sh) and their check: dpkg-shlibdeps and
# file for CPack, lintian and desktop-file-validate, and an X server to
# start the unpacked program on.
KOLVANE_PACKAGE_PACKAGES=(
  dpkg-dev file lintian desktop-file-utils
  xvfb xauth xdotool x11-utils
)

kolvane_missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

kolvane_install() {
  local missing
  missing=$(kolvane_missing_packages "$@")
  [ -z "$missing" ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: $missing"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq || return
  # shellcheck disable=SC2086
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing </dev/null
}

kolvane_setup() {
  kolvane_install "${KOLVANE_PACKAGES[@]}"
}

kolvane_setup_test() {
  kolvane_setup || return
  kolvane_install "${KOLVANE_TEST_PACKAGES[@]}"
}

kolvane_setup_armhf() {
  kolvane_setup || return
  if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" dpkg --add-architecture armhf || return
  fi
  kolvane_install "${KOLVANE_ARMHF_PACKAGES[@]}"
}

kolvane_setup_package() {
  kolvane_setup || return
  kolvane_install "${KOLVANE_PACKAGE_PACKAGES[@]}"
}

kolvane_setup_bench() {
  kolvane_setup || return
  kolvane_install "${KOLVANE_BENCH_PACKAGES[@]}"
}
