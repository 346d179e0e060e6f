#!/usr/bin/env bash
# Installs what is missing, builds Kolvane (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
kolvane_setup
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVANE_TESTS=OFF >/dev/null
cmake --build build-release --target kolvane
exec ./build-release/src/app/kolvane "$@"
