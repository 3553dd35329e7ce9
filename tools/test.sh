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
# The Windows tests share one wineserver and one X display: beyond 16 at once they only queue
# on both (and every Wine process holds X connections), so their run is capped there.
win_jobs=$(( jobs < 16 ? jobs : 16 ))
# Both builds stay free of compiler warnings: one stops the build (KORV_WERROR).
cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORV_WERROR=ON \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake -S . -B build/host -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORV_WERROR=ON >/dev/null
cmake --build build/win -j "$jobs"
cmake --build build/host -j "$jobs"

state="$root/build/win/wine"
rm -f "$state/exits.log"
"$root/tools/wine-session.sh" start "$state"
trap '"$root/tools/wine-session.sh" stop "$state"' EXIT

rc=0
(cd build/host && ctest --output-on-failure -j "$jobs" "$@") || rc=1
(cd build/win && ctest --output-on-failure -j "$win_jobs" "$@") || rc=1
if [ -s "$state/exits.log" ]; then
  echo "Windows programs that ended with a failure code (tools/wine-run.sh):"
  cat "$state/exits.log"
fi
exit $rc
