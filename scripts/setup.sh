#!/usr/bin/env bash
# Installs the Debian packages Kolvane needs to build, run and test,
# skipping apt entirely when they are all present. Sourced by run.sh,
# test.sh and bench.sh. kolvane_setup_armhf adds the 32-bit ARM
# cross-build: a cross compiler, qemu-user and the armhf libraries through
# Debian multiarch, beside (never instead of) the native ones.
set -euo pipefail

KOLVANE_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libx11-dev libasound2-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev
  socat lrzsz xvfb xauth xdotool x11-apps x11-utils imagemagick
)

# The host's Qt tools (moc, rcc, uic) serve the cross-build.
KOLVANE_ARMHF_PACKAGES=(
  g++-arm-linux-gnueabihf qemu-user-static qt6-base-dev-tools file
  qt6-base-dev:armhf libgl-dev:armhf libx11-dev:armhf libasound2-dev:armhf
  libgtest-dev:armhf libgmock-dev:armhf
)

# Only the benchmarks need these: the program a user would run instead,
# measured side by side with ours.
KOLVANE_BENCH_PACKAGES=(picocom xterm)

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
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  # shellcheck disable=SC2086
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing </dev/null
}

kolvane_setup() {
  kolvane_install "${KOLVANE_PACKAGES[@]}"
}

kolvane_setup_armhf() {
  kolvane_setup
  if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" dpkg --add-architecture armhf
  fi
  kolvane_install "${KOLVANE_ARMHF_PACKAGES[@]}"
}

kolvane_setup_bench() {
  kolvane_setup
  kolvane_install "${KOLVANE_BENCH_PACKAGES[@]}"
}
