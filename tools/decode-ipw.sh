#!/usr/bin/env bash
# Instructions per word of the decoding rows of decode_bench: each row runs one pass under
# valgrind's callgrind, which counts the instructions of the decoding alone (the bench's
# DecodeStream, not the making of the stream or a run's start), divided by the pass's words.
# A count, not a time: it does not depend on the machine's load.
# Usage: tools/decode-ipw.sh [bench folder] [row regex]
#   bench folder: a build folder holding bin/decode_bench (default build/bench, built here)
#   row regex: default, the rows with sweep counter and the time differences of 0x1
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/tools/install-deps.sh"
dir=${1:-}
if [ -z "$dir" ]; then
  dir=build/bench
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORV_SANITIZE=OFF -DKORV_BENCHMARK=ON >/dev/null
  cmake --build "$dir" --target decode_bench -j "${KORV_JOBS:-$(nproc)}" >/dev/null
fi
bench=$dir/bin/decode_bench
filter=${2:-'BM_Sweep[A-Za-z]*/|BM_EvalTime53DiffEndless'}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-52s %12s\n' row instr/word
for row in $("$bench" --benchmark_list_tests --benchmark_filter="$filter"); do
  valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*DecodeStream*' \
    --callgrind-out-file="$work/out" "$bench" --benchmark_filter="^${row}\$" --benchmark_min_time=0.001 \
    --benchmark_format=csv >"$work/csv" 2>/dev/null
  ir=$(awk '/^(summary|totals):/ {print $2; exit}' "$work/out")
  # The csv: name, iterations, ..., then the user counters; "words" is the words of one pass.
  awk -F, -v ir="$ir" -v row="$row" '
    { gsub(/"/, "") }
    $1 == "name" { for (i = 1; i <= NF; ++i) col[$i] = i; next }
    $1 == row && col["words"] { printf "%-52s %12.1f\n", row, ir / ($col["iterations"] * $col["words"]) }
  ' "$work/csv"
done
