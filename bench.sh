#!/usr/bin/env bash
# Builds Release and runs every benchmark; each prints its headline
# figures as "FIGURE <name> <value> <unit>" lines, repeated at the end.
# A benchmark that fails is named at the end and the others still run.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
kolvane_setup_bench
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVANE_TESTS=OFF -DKOLVANE_BENCH=ON >/dev/null
cmake --build build-bench
out=$(mktemp)
trap 'rm -f "$out"' EXIT
failed=()
for b in build-bench/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "=== $(basename "$b")"
  status=0
  "$b" 2>&1 | tee -a "$out" || status=$?
  [ "$status" -eq 0 ] || failed+=("$(basename "$b") (exit $status)")
done
echo "=== figures"
grep '^FIGURE ' "$out" || true
if [ "${#failed[@]}" -gt 0 ]; then
  echo "=== failed: ${failed[*]}"
  exit 1
fi
