#!/usr/bin/env bash
# Builds and starts the acquisition server korv with simulated modules (ferrox.dll), in the
# start folder build/run (its KORV.INI and ferroxsim.ini come from tools/run/ once and are kept
# so that they can be edited). Returns when the server ends.
#   tools/run.sh                   the server on the user's display when DISPLAY is set and
#                                  reachable, else on an Xvfb display of the run's own
#   tools/run.sh --exit-after <s>  scripted: the server ends by itself <s> seconds after its
#                                  start-up, message boxes are answered automatically; the exit
#                                  code is not 0 when it did not come up or did not end cleanly
#   tools/run.sh --script <file>   the server runs the control file once its start-up has ended
#                                  ("/run="); with --exit-after too, the file's "exit" ends it
#                                  first and <s> is the limit
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

usage() { sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
exit_after=""
script=""
while [ $# -gt 0 ]; do
  case "$1" in
    --exit-after) [ $# -ge 2 ] || usage; exit_after=$2; shift 2 ;;
    --script) [ $# -ge 2 ] || usage; script=$2; shift 2 ;;
    -h|--help) usage ;;
    *) echo "run.sh: unknown argument $1" >&2; usage ;;
  esac
done
if [ -n "$exit_after" ] && ! [[ "$exit_after" =~ ^[0-9]+$ ]]; then
  echo "run.sh: --exit-after takes whole seconds" >&2; exit 2
fi

if [ -n "$script" ]; then
  [ -f "$script" ] || { echo "run.sh: no control file $script" >&2; exit 2; }
  script=$(cd "$(dirname "$script")" && pwd)/${script##*/}
  # The server takes its options up to the first blank.
  case "$script" in *" "*) echo "run.sh: the control file's path must hold no blank: $script" >&2; exit 2 ;; esac
fi

"$root/tools/install-deps.sh"
jobs=${KORV_JOBS:-$(nproc)}
cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build/win -j "$jobs" --target korv_run_programs

run="$root/build/run"
mkdir -p "$run"
for file in KORV.INI ferroxsim.ini; do
  [ -f "$run/$file" ] || cp "$root/tools/run/$file" "$run/$file"
done
# The control files that the server ships (the offset calibration's), likewise kept.
for file in "$root"/build/win/bin/*.ctl; do
  if [ -f "$file" ] && [ ! -f "$run/${file##*/}" ]; then cp "$file" "$run/"; fi
done

# A Wine session of the run's own: the user's display when it answers, else an Xvfb.
state="$run/wine"
if [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
  export KORV_WINE_DISPLAY="$DISPLAY"
fi
"$root/tools/wine-session.sh" start "$state"
trap '"$root/tools/wine-session.sh" stop "$state"' EXIT
. "$state/env"

bin="$root/build/win/bin"
winpath() { printf 'Z:%s' "${1//\//\\}"; }
export FERROXSIM_INI
FERROXSIM_INI=$(winpath "$run/ferroxsim.ini")
options=()
[ -z "$script" ] || options+=("/run=$(winpath "$script")")

cd "$run"
if [ -z "$exit_after" ]; then
  echo "run.sh: korv runs (start folder $run); close its window to end it"
  rc=0
  wine "$bin/korv.exe" "${options[@]}" || rc=$?
  exit $rc
fi

# Scripted: answers every box with OK (No for the questions), logs the boxes and the
# data-exchange calls, starts no display program.
rm -f "$run/ui.log" "$run/rovud.log"
export KORV_UI_AUTO=1 ROVUD_NO_CLIENT=1
export KORV_UI_LOG ROVUD_LOG
KORV_UI_LOG=$(winpath "$run/ui.log")
ROVUD_LOG=$(winpath "$run/rovud.log")
# A server that hangs is stopped two minutes after its time (and with the session).
timeout $((exit_after + 120)) wine "$bin/korv.exe" "/exitafter=$((exit_after * 1000))" "${options[@]}" &
server=$!
failed=0
came_up=0
for _ in $(seq 1 30); do
  if wine "$bin/korv_waitwindow.exe" "KORV Server" 2000; then came_up=1; break; fi
  kill -0 "$server" 2>/dev/null || break
done
if [ "$came_up" -eq 0 ]; then
  echo "run.sh: the server did not come up: no window \"KORV Server\"" >&2; failed=1
fi
rc=0
wait "$server" || rc=$?
if [ "$rc" -ne 0 ]; then
  echo "run.sh: the server ended with exit code $rc" >&2; failed=1
fi
if grep -q "not found" "$run/ui.log" 2>/dev/null; then
  echo "run.sh: the server did not come up:" >&2; grep "not found" "$run/ui.log" >&2; failed=1
fi
# A clean end: the clients released, then the last store, then the library freed.
if ! tail -n 1 "$run/rovud.log" 2>/dev/null | grep -q " unload\$" ||
   ! grep -q " DestroyClient\$" "$run/rovud.log"; then
  echo "run.sh: the server did not end cleanly; last calls of the data-exchange library:" >&2
  tail -n 5 "$run/rovud.log" >&2 2>/dev/null || true
  failed=1
fi
if [ "$failed" -eq 0 ]; then
  if [ -n "$script" ]; then
    echo "run.sh: korv came up with the simulated modules, ran $script and ended cleanly"
  else
    echo "run.sh: korv came up with the simulated modules and ended cleanly after $exit_after s"
  fi
fi
exit $failed
