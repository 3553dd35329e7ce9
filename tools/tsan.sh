#!/usr/bin/env bash
# Builds the readout tests of the host build with ThreadSanitizer (build/tsan, without ASan and
# UBSan, which cannot be combined with it) and runs them: the Fifo Watch and Buffer Write threads,
# the stop of a module from several threads, the jobs for the user-interface thread.
# Usage: tools/tsan.sh [GoogleTest options, e.g. --gtest_repeat=5]
# KORV_JOBS limits the build's parallel jobs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/tools/install-deps.sh"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORV_SANITIZE=OFF \
      -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build/tsan --target hardware_readout_ut -j "${KORV_JOBS:-$(nproc)}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
exec build/tsan/bin/hardware_readout_ut "$@"
