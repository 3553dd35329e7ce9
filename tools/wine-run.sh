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
# A test program that fails ends with code 1 after its report, and a crash ends with the
# exception's code. Code 1 with nothing printed at all means the program never reached its main
# function (a start of the Wine process that failed under load): that is noted and the program
# is started once more; a second failure stands.
# The output goes to a file and is passed on when the program has ended, so that a process the
# program leaves behind (Wine starts its desktop and services from the first program of a new
# server) cannot hold the test's output pipe open.
out=$(mktemp "$state/out.XXXXXX")
trap 'cat "$out" 2>/dev/null; rm -f "$out"' EXIT
run_once() {
  set +e
  wine "$@" > "$out"
  rc=$?
  set -e
}
run_once "$@"
if [ "$rc" -eq 1 ] && [ ! -s "$out" ]; then
  echo "$(date +%T.%N) exit $rc without any output, started again: $*" >> "$state/exits.log"
  run_once "$@"
fi
if [ "$rc" -ne 0 ]; then
  echo "$(date +%T.%N) exit $rc: $*" >> "$state/exits.log"
fi
exit "$rc"
