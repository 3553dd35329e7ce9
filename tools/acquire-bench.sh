#!/usr/bin/env bash
# Benchmark of a whole acquisition in korv.exe under Wine: simulated modules at "rate=max",
# binary list files into a memory-backed folder (/dev/shm, reached through Wine's Z: drive),
# system 1 started, halted after the given time and finished; prints per module the list-file
# MB/s and the comparison of list files, spectra and the simulation's control block.
# Usage: tools/acquire-bench.sh [modules 1..4, default 4] [seconds, default 5]
# KORV_JOBS limits the build's parallel jobs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/tools/install-deps.sh"
jobs=${KORV_JOBS:-$(nproc)}
cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build/win -j "$jobs" --target acquire_bench
lists=$(mktemp -d /dev/shm/korv-bench.XXXXXX)
trap 'rm -rf "$lists"' EXIT
cd build/win/bin
"$root/tools/wine-run.sh" "$root/build/win/wine" ./acquire_bench.exe "${1:-4}" "${2:-5}" "Z:${lists//\//\\}"
