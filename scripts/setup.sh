#!/usr/bin/env bash
# Installs the Debian packages Kolvane needs to build, run and test,
# skipping apt entirely when they are all present. Sourced by run.sh,
# test.sh and bench.sh.
set -euo pipefail

KOLVANE_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libx11-dev libasound2-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev
  socat lrzsz xvfb xauth xdotool x11-apps x11-utils imagemagick
)

kolvane_missing_packages() {
  local p
  for p in "${KOLVANE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

kolvane_setup() {
  local missing
  missing=$(kolvane_missing_packages)
  [ -z "$missing" ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: $missing"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  # shellcheck disable=SC2086
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing </dev/null
}
