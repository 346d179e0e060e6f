#!/usr/bin/env bash
# The manual page renders without a single warning, from groff and from
# man as lintian runs it, and its OPTIONS are the options the program's
# --help names: no more, no fewer.
set -uo pipefail
page=$1
program=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns: $warnings"
fi

rendered=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
documented=$(sed -n '/^OPTIONS$/,/^[A-Z]/p' <<<"$rendered" | grep -o -- '^ *--[a-z-]*' | tr -d ' ' | sort)
[ -n "$documented" ] || fail "the page's OPTIONS list no option"
help=$("$program" --help) || fail "$program --help ended with status $?"
offered=$(grep -o -- '^  --[a-z-]*' <<<"$help" | tr -d ' ' | sort)
[ "$documented" = "$offered" ] ||
  fail "the page documents [$(echo $documented)], --help offers [$(echo $offered)]"

[ "$failures" -eq 0 ] && echo "the manual page renders cleanly and documents the options the program takes"
[ "$failures" -eq 0 ]
