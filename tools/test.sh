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
# Desk 0 is the build's session; the others copy its prefix and start beside each other.
"$root/tools/wine-session.sh" start "$state"
desks=("$state")
for k in $(seq 1 $((KORV_WINE_DESKS - 1))); do desks+=("$state/desk-$k"); done
stop_desks() {
  for d in "${desks[@]}" "$state"/desk-*; do
    [ -d "$d" ] && "$root/tools/wine-session.sh" stop "$d"
  done
  return 0
}
trap stop_desks EXIT
pids=()
for d in "${desks[@]:1}"; do
  KORV_WINE_PREFIX_FROM="$state/prefix" "$root/tools/wine-session.sh" start "$d" &
  pids+=("$!")
done
for p in "${pids[@]}"; do wait "$p"; done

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
