#!/usr/bin/env bash
# The import check's rule on two programs of its own: the one that imports WaitOnAddress (from
# api-ms-win-core-synch-l1-2-0.dll) and GetSystemTimePreciseAsFileTime (a KERNEL32.dll function
# of Windows 8) fails, naming both; the one that imports only what Windows 7 has passes.
#   check-imports-test.sh <source folder> <folder of the newer program> <folder of the older one>
set -euo pipefail
src=${1:?source folder}
newer=${2:?folder of the program that imports newer functions}
older=${3:?folder of the program that imports only Windows 7 functions}
check="$src/tools/check-imports.sh"
fail() { echo "FAIL: $*"; exit 1; }

rc=0
out=$("$check" "$newer" 2>&1) || rc=$?
echo "$out"
[ "$rc" -eq 1 ] || fail "the check of $newer ended with $rc, not 1"
grep -q "WaitOnAddress.* from api-ms-win-core-synch-l1-2-0.dll, a DLL that Windows 7 does not have" <<<"$out" ||
  fail "WaitOnAddress and its API-set DLL are not named"
grep -qi "imports GetSystemTimePreciseAsFileTime from kernel32.dll, a function that Windows 7 does not have" <<<"$out" ||
  fail "GetSystemTimePreciseAsFileTime is not named"

out=$("$check" "$older" 2>&1) || fail "the check of $older failed: $out"
echo "$out"
echo "PASS"
