#!/usr/bin/env bash
# Builds the benchmarks optimised and without sanitizers (build/bench) and runs them: the
# decoders, the list-file replay against the decoding it feeds, then the DDE server's "DATA" text.
# Usage: tools/bench.sh [Google Benchmark options, e.g. --benchmark_repetitions=5]
# KORV_JOBS limits the build's parallel jobs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/tools/install-deps.sh"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORV_SANITIZE=OFF -DKORV_BENCHMARK=ON >/dev/null
cmake --build build/bench --target decode_bench replay_bench dde_data_bench -j "${KORV_JOBS:-$(nproc)}"
build/bench/bin/decode_bench "$@"
build/bench/bin/replay_bench "$@"
exec build/bench/bin/dde_data_bench "$@"
