#!/usr/bin/env bash
# Runs a Windows executable under the build's Wine session (ctest's cross-compiling emulator).
#   wine-run.sh <state-dir> <program.exe> [arguments...]
# The session is brought up on first use; later calls only check that it still stands.
# A program that ends with a failure code is noted in <state-dir>/exits.log (code, time,
# command), because a crash under Wine may leave no output at all.
set -euo pipefail
state=${1:?state folder}; shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$state"
if [ ! -f "$state/env" ] || ! { . "$state/env"; xdpyinfo >/dev/null 2>&1; }; then
  echo "$(date +%T.%N) session checked again (display $(cat "$state/display" 2>/dev/null))" >> "$state/exits.log"
  flock -o "$state/.lock" "$here/wine-session.sh" start "$state"
fi
. "$state/env"
rc=0
wine "$@" || rc=$?
if [ "$rc" -ne 0 ]; then
  echo "$(date +%T.%N) exit $rc: $*" >> "$state/exits.log"
fi
exit "$rc"
