#!/usr/bin/env bash
# Runs a Windows executable under the build's Wine session (ctest's cross-compiling emulator).
#   wine-run.sh <state-dir> <program.exe> [arguments...]
# The session is brought up on first use; later calls only check that it still stands.
# A program that ends with a failure code is noted in <state-dir>/exits.log (code, time,
# command), because a crash under Wine may leave no output at all.
set -euo pipefail
state=${1:?state folder}; shift
# A command that tools/wine-desk.sh runs uses the session of the desk it holds.
state=${KORV_WINE_DESK_STATE:-$state}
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
# Output and error output go to files and are passed on when the program has ended, so that a
# process the program leaves behind (a peer it started, or the desktop and services that Wine
# starts from the first program of a new server) cannot hold the test's pipes open.
out=$(mktemp "$state/out.XXXXXX")
err=$(mktemp "$state/err.XXXXXX")
trap 'cat "$out" 2>/dev/null; cat "$err" >&2 2>/dev/null; rm -f "$out" "$err"' EXIT
# A test program whose report is complete (GoogleTest's closing "[==========] ... ran." line)
# but whose Wine process has not ended 10 s later is ended here: seen under load, a process
# that had passed every test stayed in its exit until the test's time-out. Its result is then
# read from the report, and the case is noted in the log.
run_once() {
  set +e
  wine "$@" > "$out" 2> "$err" &
  local pid=$! waited=0
  while kill -0 "$pid" 2>/dev/null; do
    if grep -q '^\[==========\] .* ran\.' "$out" 2>/dev/null; then
      while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 100 ]; do
        sleep 0.1; waited=$((waited + 1))
      done
      break
    fi
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if grep -q '^\[  FAILED  \]' "$out"; then rc=1; else rc=0; fi
    echo "$(date +%T.%N) still running 10 s after its report, ended (result $rc): $*" >> "$state/exits.log"
  else
    wait "$pid"
    rc=$?
  fi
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
