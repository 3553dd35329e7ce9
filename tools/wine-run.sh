#!/usr/bin/env bash
# Runs a Windows executable under the build's Wine session (ctest's cross-compiling emulator).
#   wine-run.sh <state-dir> <program.exe> [arguments...]
# The session is brought up on first use; later calls only check that it still stands.
set -euo pipefail
state=${1:?state folder}; shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$state"
if [ ! -f "$state/env" ] || ! { . "$state/env"; xdpyinfo >/dev/null 2>&1; }; then
  flock -o "$state/.lock" "$here/wine-session.sh" start "$state"
fi
. "$state/env"
exec wine "$@"
