#!/usr/bin/env bash
# Benchmark of a whole acquisition in korv.exe under Wine: simulated modules at "rate=max",
# binary list files into a memory-backed folder (/dev/shm, reached through Wine's Z: drive),
# system 1 started, halted after the given time and finished; prints per module the list-file
# MB/s, the comparison of list files, spectra and the simulation's control block, and where the
# readout threads spent their time. The rows (server/shell/bench/AcquireBench_win.cpp): "plain"
# (0x18), "sweep32" (0x1c), "sweep64" (0x9), "derived" (0x9 with four derived spectra per
# module), all on replayed sweeps, which the simulation makes far faster than a link's rate, and
# "random" (random sweeps: it measures the simulation's own speed, about 100 MB/s per module).
# Usage: tools/acquire-bench.sh [modules 1..4, default 4] [seconds, default 5] [rows, default all]
#                               [further KORV.INI lines, e.g. blocksize=1048576]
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
echo "load average before the run: $(< /proc/loadavg)"
"$root/tools/wine-run.sh" "$root/build/win/wine" ./acquire_bench.exe "${1:-4}" "${2:-5}" "Z:${lists//\//\\}" "${3:-all}" "${4:-}"
echo "load average after the run: $(< /proc/loadavg)"
