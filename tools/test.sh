#!/usr/bin/env bash
# Sets up what is missing (tools/install-deps.sh, checked by tools/check-deps.sh), builds both
# builds and runs every test:
#   - build/win:  the Windows programs, libraries and stand-ins (MinGW-w64), tests under Wine;
#   - build/host: the standard C++ code with the machine's g++, ASan and UBSan.
# Usage: tools/test.sh [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/tools/install-deps.sh"
# Every command the scripts and the build call must come from a package installed above.
"$root/tools/check-deps.sh"

jobs=${KORV_JOBS:-$(nproc)}
# Many Windows tests wait on Wine, a window or a self-closing message rather than compute, so
# one more runs at once than there are processors, with as many desks (tools/wine-desk.sh) and
# desk 0 for the print tests; beyond 16 at once they only queue on the wineservers and X displays.
win_jobs=${KORV_WIN_JOBS:-$(( jobs + 1 < 16 ? jobs + 1 : 16 ))}
export KORV_WINE_DESKS=$((win_jobs + 1))
# Both builds stay free of compiler warnings: one stops the build (KORV_WERROR).
cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORV_WERROR=ON \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake -S . -B build/host -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORV_WERROR=ON >/dev/null
cmake --build build/win -j "$jobs"
cmake --build build/host -j "$jobs"

state="$root/build/win/wine"
rm -f "$state/exits.log" "$state"/desk-*/exits.log
stop_desks() {
  for d in "$state" "$state"/desk-*; do
    [ -d "$d" ] && "$root/tools/wine-session.sh" stop "$d"
  done
  return 0
}
trap stop_desks EXIT
# Starts one session, three times at most (stopped in between); what went wrong is printed on
# standard output too, where a CI log shows it.
start_session() {
  local d=$1 try
  for try in 1 2 3; do
    if "$root/tools/wine-session.sh" start "$d" > "$d.start.log" 2>&1; then return 0; fi
    echo "The Wine session ${d#"$root"/} did not start (try $try of 3):"
    cat "$d.start.log"
    df -h "$d" | tail -n 1
    "$root/tools/wine-session.sh" stop "$d" >/dev/null 2>&1 || true
    sleep 2
  done
  return 1
}
# Desk 0 is the build's session; the others copy its prefix and start beside each other. A desk
# that does not start is left out: the tests run on the desks that did, fewer at once.
mkdir -p "$state"
start_session "$state" || { echo "The build's Wine session did not start: no Windows test can run."; exit 1; }
pids=()
for k in $(seq 1 $((KORV_WINE_DESKS - 1))); do
  mkdir -p "$state/desk-$k"
  KORV_WINE_PREFIX_FROM="$state/prefix" start_session "$state/desk-$k" &
  pids+=("$!")
done
up=1
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}" && [ "$up" -eq $((i + 1)) ]; then up=$((i + 2)); fi
done
if [ "$up" -lt "$KORV_WINE_DESKS" ]; then
  echo "Only $up of $KORV_WINE_DESKS Wine desks started: the Windows tests run on those."
  export KORV_WINE_DESKS=$up
  win_jobs=$(( up > 1 ? up - 1 : 1 ))
fi

rc=0
(cd build/host && ctest --output-on-failure -j "$jobs" "$@") || rc=1
# A whole run takes the Windows tests that share nothing in a few processes per executable
# (label "whole") and leaves out the same tests one by one (label "case", cmake/Korv.cmake);
# with arguments (a test's name, say) ctest is given them alone.
win_args=("$@")
[ "$#" -gt 0 ] || win_args=(-LE case)
(cd build/win && ctest --output-on-failure -j "$win_jobs" "${win_args[@]}") || rc=1
for d in "$state" "$state"/desk-*; do
  if [ -s "$d/exits.log" ]; then
    echo "Windows programs that ended with a failure code in ${d#"$root"/} (tools/wine-run.sh):"
    cat "$d/exits.log"
  fi
done
exit $rc
