#!/usr/bin/env bash
# The build lists its files by name. A source file left out of its folder's
# CMakeLists.txt is not built, and a test file left out drops its tests
# without a word; a folder left out of the top-level list drops all of its
# own, and a *.cmake file beside a list is read by nothing.
set -uo pipefail
cd "$1" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# True when the CMakeLists.txt file $1 names $2 as a word of its own.
names() {
  local word=${2//./\\.}
  sed 's/#.*//' "$1" | grep -Eq "(^|[[:space:]/(\"])${word}([[:space:])\"]|$)"
}

while IFS= read -r file; do
  dir=$(dirname "$file")
  if [ ! -f "$dir/CMakeLists.txt" ]; then
    fail "$file: $dir has no CMakeLists.txt"
  elif ! names "$dir/CMakeLists.txt" "$(basename "$file")"; then
    fail "$file is not listed in $dir/CMakeLists.txt"
  fi
done < <(find src tests bench -name '*.cpp' | sort)

while IFS= read -r list; do
  dir=$(dirname "$list")
  names CMakeLists.txt "$dir" || fail "$dir is not added in the top-level CMakeLists.txt"
done < <(find src tests bench -mindepth 2 -maxdepth 2 -name CMakeLists.txt | sort)

while IFS= read -r fragment; do
  fail "$fragment is read by nothing: its lines belong in $(dirname "$fragment")/CMakeLists.txt"
done < <(find src tests bench -name '*.cmake' | sort)

[ "$failures" -eq 0 ] && echo "every source file and folder is listed"
[ "$failures" -eq 0 ]
