#!/usr/bin/env bash
# Runs a command on a Wine desktop of its own: one of the build's Wine sessions that no other
# command of this script holds while it runs. Tests that create windows of the system's classes or
# its named sections (every process of a session finds them by name) run through it, so that
# several of them can run at once, each in a session of its own, where one lock used to run them
# one after the other.
#   wine-desk.sh <state-dir> <command...>
# Desk 0 is the session of the state folder itself, desk k (k >= 1) that of its sub-folder desk-k,
# each with its own Xvfb, prefix and wineserver (tools/wine-session.sh). The command finds its
# session's folder in KORV_WINE_DESK_STATE, which tools/wine-run.sh and tools/serial-pair.sh take
# in place of their state folder.
# KORV_WINE_DESKS: how many desks (default: one more than the processors, at most 17, as
# tools/test.sh sets it). KORV_WINE_DESK_PIN=<k>: only desk k. With more than one desk, desk 0 is
# kept for the commands pinned to it (the print tests: their printer is set up in desk 0's
# prefix, and they never run two at once), and the others take desks 1 and up: ctest runs no more
# tests at once than there are of those, so none waits here within its own time-out.
set -euo pipefail
state=${1:?state folder}; shift
mkdir -p "$state"
state=$(cd "$state" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

cores=$(nproc)
desks=${KORV_WINE_DESKS:-$(( (cores < 16 ? cores : 16) + 1 ))}
[ "$desks" -ge 1 ] 2>/dev/null || desks=1
if [ -n "${KORV_WINE_DESK_PIN:-}" ]; then
  first=$KORV_WINE_DESK_PIN
  last=$KORV_WINE_DESK_PIN
elif [ "$desks" -gt 1 ]; then
  first=1
  last=$((desks - 1))
else
  first=0
  last=0
fi

desk_state() {
  if [ "$1" -eq 0 ]; then printf '%s' "$state"; else printf '%s/desk-%s' "$state" "$1"; fi
}

# flock -n gives up at once on a desk that is held (exit code 75); -o keeps the lock in flock
# itself, so that a process the command leaves behind never holds the desk.
busy=75
# A desk whose session is not up yet gets a copy of desk 0's prefix (tools/wine-session.sh).
export KORV_WINE_PREFIX_FROM="$state/prefix"
while :; do
  for k in $(seq "$first" "$last"); do
    dir=$(desk_state "$k")
    mkdir -p "$dir"
    set +e
    KORV_WINE_DESK_STATE="$dir" flock -n -E "$busy" -o "$dir/desk.lock" "$@"
    rc=$?
    set -e
    [ "$rc" -eq "$busy" ] || exit "$rc"
  done
  sleep 0.2
done
