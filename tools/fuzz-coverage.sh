#!/usr/bin/env bash
# Line coverage of the fuzz targets: builds them with gcov instrumentation and without the
# sanitizers (build/cover), runs each over its corpus and a number of mutations, and prints the
# lines reached per source file of the folders that read or write outside data.
# Usage: tools/fuzz-coverage.sh [mutations per target, default 2000]
# KORV_JOBS limits the build's parallel jobs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/tools/install-deps.sh"
runs=${1:-2000}
build=build/cover
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORV_SANITIZE=OFF \
      -DCMAKE_CXX_FLAGS=--coverage -DCMAKE_EXE_LINKER_FLAGS=--coverage >/dev/null
targets=(settings_reader_fuzz datafiles_fuzz datafiles_roundtrip_fuzz decode_fuzz shell_commands_fuzz
         shell_cmdfiles_fuzz)
cmake --build "$build" --target "${targets[@]}" -j "${KORV_JOBS:-$(nproc)}"
find "$build" -name '*.gcda' -delete

# Each target with the corpus its test names (ctest knows the command line).
for t in "${targets[@]}"; do
    cmd=$(cd "$build" && ctest -N -V -R "^$t\$" | sed -n 's/^[0-9]*: Test command: //p' | sed -n 1p)
    [ -n "$cmd" ] || { echo "fuzz-coverage: no test $t" >&2; exit 1; }
    read -r -a words <<<"$cmd"
    args=()
    for w in "${words[@]:1}"; do
        w=${w#\"}
        w=${w%\"}
        case "$w" in -runs=*) args+=("-runs=$runs") ;; *) args+=("$w") ;; esac
    done
    echo "== $t"
    # In the build folder, as ctest runs them: some targets leave files in the working folder.
    (cd "$build" && "${words[0]}" "${args[@]}" | tail -n 1)
done

# Lines reached per source file, from gcov's summaries of every object file.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
find "$root/$build" -name '*.gcda' | while read -r gcda; do
    (cd "$out" && gcov -n -o "$(dirname "$gcda")" "$gcda" 2>/dev/null) || true
done | awk -v root="$root/" '
    /^File / { file = substr($2, 2, length($2) - 2); sub(root, "", file); next }
    /^Lines executed:/ {
        if (file ~ /^(server|standins|shared)\// && file !~ /\/tests\// && !(file in seen)) {
            split($2, a, ":"); pct = a[2]; sub(/%/, "", pct); n = $4
            seen[file] = 1; printf "%6.1f%% of %5d  %s\n", pct, n, file
        }
        file = ""
    }' | sort -k4
