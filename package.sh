#!/usr/bin/env bash
# Builds the Debian packages of Kolvane into dist/: ./package.sh builds
# both, ./package.sh amd64 or ./package.sh armhf one. Release builds
# without the tests, with Debian's hardening flags; amd64 in build-release
# (the folder run.sh builds in), armhf cross-built in build-package-armhf,
# or natively on an armhf machine.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
jobs=$(nproc)
native=$(dpkg --print-architecture)

arches=("$@")
[ ${#arches[@]} -eq 0 ] && arches=(amd64 armhf)
for arch in "${arches[@]}"; do
  case "$arch" in
    amd64|armhf) ;;
    *) echo "usage: $0 [amd64] [armhf]" >&2; exit 2 ;;
  esac
done

kolvane_setup_package
mkdir -p dist

# Debian's standard hardening, as the distribution's own packages get it:
# the flags dpkg-buildflags gives for the architecture built, with every
# hardening feature on (fortify, stack protector, relro, bind now; PIE is
# the compiler's default and Qt's -fPIC keeps it).
buildflags() {  # ARCH NAME
  DEB_HOST_ARCH=$1 DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$2"
}

for arch in "${arches[@]}"; do
  configure=()
  if [ "$arch" = "$native" ]; then
    build=build-release
  elif [ "$arch" = armhf ] && [ "$native" = amd64 ]; then
    kolvane_setup_armhf
    build=build-package-armhf
    configure=(-DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake)
  else
    echo "$0: cannot build the $arch package on $native" >&2
    exit 1
  fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVANE_TESTS=OFF "${configure[@]}" \
    -DCMAKE_CXX_FLAGS="$(buildflags "$arch" CPPFLAGS) $(buildflags "$arch" CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(buildflags "$arch" LDFLAGS)" >/dev/null
  cmake --build "$build" -j "$jobs"
  rm -rf "$build/package"
  cpack --config "$build/CPackConfig.cmake" -B "$build/package"
  rm -f dist/kolvane_*_"$arch".deb
  cp "$build"/package/*.deb dist/
done
ls -l dist/
