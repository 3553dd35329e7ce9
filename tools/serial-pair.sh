#!/usr/bin/env bash
# Runs a command with a serial line into the build's Wine session: socat makes a pty pair, COM1 of
# the session's prefix points at one end and COM2 at the other, and KORV_SERIAL_PEER names the
# Linux path of the COM2 end for a peer outside Wine. COM3 points at nothing: a port that cannot
# be opened. The links are put back as they were when the command ends. One command at a time
# holds the ports (a lock file in the state folder), so that tests that also need another ctest
# lock can use the pair too.
#   serial-pair.sh <state-dir> <command...>
set -euo pipefail
state=${1:?state folder}; shift
# A command that tools/wine-desk.sh runs uses the session of the desk it holds.
state=${KORV_WINE_DESK_STATE:-$state}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$state"
if [ ! -f "$state/env" ]; then
  flock -o "$state/.lock" "$here/wine-session.sh" start "$state"
fi
. "$state/env"
exec 9>"$state/serial.lock"
flock 9
dev="$WINEPREFIX/dosdevices"
pair=$(mktemp -d "${TMPDIR:-/tmp}/korv-serial.XXXXXX")
old1=$(readlink "$dev/com1" || true)
old2=$(readlink "$dev/com2" || true)
old3=$(readlink "$dev/com3" || true)
socat_pid=""

put_back() {
  local name=$1 target=$2
  if [ -n "$target" ]; then ln -sfn "$target" "$dev/$name"; else rm -f "$dev/$name"; fi
}
finish() {
  put_back com1 "$old1"
  put_back com2 "$old2"
  put_back com3 "$old3"
  if [ -n "$socat_pid" ]; then kill "$socat_pid" 2>/dev/null || true; wait "$socat_pid" 2>/dev/null || true; fi
  rm -rf "$pair"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP

socat pty,raw,echo=0,link="$pair/a" pty,raw,echo=0,link="$pair/b" \
  </dev/null >/dev/null 2>"$pair/socat.log" &
socat_pid=$!
for _ in $(seq 1 100); do
  [ -e "$pair/a" ] && [ -e "$pair/b" ] && break
  sleep 0.05
done
if [ ! -e "$pair/a" ] || [ ! -e "$pair/b" ]; then
  echo "serial-pair: socat made no pty pair" >&2
  cat "$pair/socat.log" >&2
  exit 1
fi
ln -sfn "$(readlink "$pair/a")" "$dev/com1"
ln -sfn "$(readlink "$pair/b")" "$dev/com2"
ln -sfn "$pair/no-such-port" "$dev/com3"
export KORV_SERIAL_PEER="$pair/b"
rc=0
"$@" || rc=$?
exit "$rc"
