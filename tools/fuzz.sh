#!/usr/bin/env bash
# Runs every fuzz target of the host build (the ctest tests labelled "fuzz") for a fixed time
# each, with fixed seeds, over its corpus: the differential checks inside the targets (the
# header scan against the settings reader, the data files' round trip, ...) and the sanitizers
# stop it at the first finding. CI runs it after the tests; a finding fails the run, and the
# input that found it is kept as fuzz-crash.bin in the target's folder under build/fuzz-runs.
# Usage: tools/fuzz.sh [seconds per target, default 60] [build folder, default build/host]
# KORV_JOBS limits how many targets run at once (default 4).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-60}
build=${2:-build/host}
jobs=${KORV_JOBS:-4}
runs="$root/build/fuzz-runs"
rm -rf "$runs"
mkdir -p "$runs"

mapfile -t targets < <(cd "$build" && ctest -N -L fuzz | sed -n 's/^ *Test *#[0-9]*: *//p')
[ "${#targets[@]}" -gt 0 ] || { echo "fuzz: no fuzz target in $build" >&2; exit 1; }

# One target: its ctest command, the fixed number of mutations replaced by the time and a seed.
run_target() {
    local t=$1 cmd w
    cmd=$(cd "$build" && ctest -N -V -R "^$t\$" | sed -n 's/^[0-9]*: Test command: //p' | sed -n 1p)
    local -a words args=()
    read -r -a words <<<"$cmd"
    for w in "${words[@]:1}"; do
        w=${w#\"}
        w=${w%\"}
        case "$w" in -runs=*) ;; *) args+=("$w") ;; esac
    done
    mkdir -p "$runs/$t"
    cd "$runs/$t"
    w=${words[0]#\"}
    "${w%\"}" -seed=1 -max_total_time="$seconds" "${args[@]}" >out.log 2>&1
}

pids=()
names=()
failed=0
passed=0
wait_one() {
    local pid=${pids[0]} name=${names[0]}
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
    if wait "$pid"; then
        passed=$((passed + 1))
        echo "fuzz: $name: $(tail -n 1 "$runs/$name/out.log")"
    else
        failed=$((failed + 1))
        echo "fuzz: $name FAILED (input kept in $runs/$name/fuzz-crash.bin):"
        tail -n 20 "$runs/$name/out.log"
    fi
}
for t in "${targets[@]}"; do
    [ "${#pids[@]}" -lt "$jobs" ] || wait_one
    run_target "$t" &
    pids+=("$!")
    names+=("$t")
done
while [ "${#pids[@]}" -gt 0 ]; do wait_one; done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
