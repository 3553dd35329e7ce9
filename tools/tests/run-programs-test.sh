#!/usr/bin/env bash
# Checks that tools/run.sh builds every program and library that the programs load or start by
# name: each name "<name>.dll" or "<name>.exe" that the code of the programs and libraries spells
# out must be built by the target korv_run_programs, unless Wine itself provides it (comctl32.dll)
# or it belongs to another device family of the display program than KORV.
#   run-programs-test.sh <source folder> <Windows build folder>
set -euo pipefail
src=${1:?source folder}
build=${2:?build folder}
wine_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows

# The names in the code: string literals, outside tests, benchmarks and doubles; of the display
# program's family table only the KORV row.
named=$(cd "$src" &&
  grep -rnoE --include='*.cpp' --include='*.h' '"[A-Za-z0-9_.-]+\.([dD][lL][lL]|[eE][xX][eE])"' \
       server display scaler roi toolbar shared standins \
       --exclude-dir=tests --exclude-dir=bench --exclude-dir=fakes |
  awk -F: '$1 !~ /DeviceFamily\.h$/ || index($0, "{\"KORV\"") { gsub(/"/, "", $3); print tolower($3) }' | sort -u)
[ -n "$named" ] || { echo "FAIL: no program or library names found in $src"; exit 1; }

# What the target builds: the inputs of its phony targets, followed down to the files. A query
# that fails (a graph being rewritten) ends the check: an empty answer would name every program.
query() {
  local out
  out=$(ninja -C "$build" -t query "$1") || { echo "FAIL: ninja cannot say what $1 takes" >&2; exit 1; }
  printf '%s\n' "$out"
}
built=""
queue=(korv_run_programs)
while [ ${#queue[@]} -gt 0 ]; do
  target=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r input; do
    # grep reads the whole answer (no -q): an early exit would end the writer by SIGPIPE, and
    # pipefail would then take a phony target for a file.
    if query "$input" | grep -x '  input: phony' >/dev/null; then
      queue+=("$input")
    else
      built+="$(tr '[:upper:]' '[:lower:]' <<< "${input##*/}")"$'\n'
    fi
  done < <(query "$target" | awk '/^  input: /{ inputs = 1; next } /^  outputs:/{ inputs = 0 } inputs { print $1 }')
done

failed=0
for name in $named; do
  [ -z "$(find "$wine_dlls" -maxdepth 1 -iname "$name" -print -quit)" ] || continue
  if grep -qxF "$name" <<< "$built"; then
    echo "ok   $name"
  else
    echo "FAIL $name is named in the code but tools/run.sh does not build it (korv_run_programs in tools/CMakeLists.txt)"
    failed=1
  fi
done
exit $failed
