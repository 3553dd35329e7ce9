#!/usr/bin/env bash
# tools/run.sh as a user runs it, in a start folder of the test's own (its Wine prefix is made
# once and kept there), without a display (so on hidden Xvfb displays): a scripted run that ends
# cleanly, one whose load does not find its file, one with a module missing, one that the time
# limit ends (its Wine prefix with a dangling font link), one whose start begins no run, a second
# run.sh beside one whose control file still waits at its time limit, and Ctrl-C of an
# interactive run.
#   run-test.sh <Windows build folder> <start folder>
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:?Windows build folder}" && pwd)
mkdir -p "${2:?start folder}"
run=$(cd "$2" && pwd)
export KORV_RUN_BUILD="$build" KORV_RUN_FOLDER="$run" KORV_JOBS=2
unset DISPLAY KORV_WINE_DISPLAY
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
failed=0

# expect <name> <condition...>: runs the condition, prints ok or FAIL.
expect() {
  local name=$1; shift
  if "$@"; then echo "ok   $name"; return 0; fi
  echo "FAIL $name"
  failed=1
  return 1
}
has() { grep -qF -- "$2" "$1"; }
lacks() { ! grep -qF -- "$2" "$1"; }
# Waits up to $2 seconds until $1 holds.
wait_for() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}
# run.sh <output file> [arguments]: its exit code in $rc, its output in the file.
runsh() {
  local out=$1; shift
  rc=0
  "$root/tools/run.sh" "$@" > "$out" 2>&1 < /dev/null || rc=$?
}
show() { sed 's/^/  | /' "$1"; echo "  ($SECONDS s since the start)"; }

# A scripted run whose control file's "exit" ends it: every message shown is printed, exit code 0.
# The display program's colours come into the start folder with it.
rm -f "$run/VORLIX.COL"
runsh "$work/demo.out" --exit-after 60 --script "$root/tools/run/demo.ctl"
show "$work/demo.out"
expect "demo: exit code 0" [ "$rc" -eq 0 ]
expect "demo: the message shown" has "$work/demo.out" 'message "KORV - Info": KORV: the control file tools/run/demo.ctl runs'
expect "demo: ended cleanly" has "$work/demo.out" "ended cleanly"

expect "demo: VORLIX.COL in the start folder" diff -q "$build/bin/VORLIX.COL" "$run/VORLIX.COL"

# A load of a file that does not exist shows its message; the server came up, ran the file to its
# "exit" and ended cleanly, and run.sh says so.
printf 'lumname=NOSUCH.lum\nloadlum\nexit\n' > "$work/nosuch.ctl"
runsh "$work/nosuch.out" --exit-after 60 --script "$work/nosuch.ctl"
show "$work/nosuch.out"
expect "nosuch: exit code 0" [ "$rc" -eq 0 ]
expect "nosuch: the message shown" has "$work/nosuch.out" 'NOSUCH.lum not found!'
expect "nosuch: not taken for a start-up fault" lacks "$work/nosuch.out" "did not come up"
expect "nosuch: nothing missing at the start-up" lacks "$work/nosuch.out" "without a part it needs"
expect "nosuch: ended cleanly" has "$work/nosuch.out" "ran $work/nosuch.ctl and ended cleanly"

# "KORV.INI" asks for two modules where the simulation has one: the server comes up, names module
# B as missing and ends cleanly; run.sh names it as a part the server started without and fails.
cp "$run/KORV.INI" "$work/KORV.INI"
printf 'devices=2\r\nupdaterate=1000\r\nreplver=1\r\n' > "$run/KORV.INI"
runsh "$work/missing.out" --exit-after 15
cp "$work/KORV.INI" "$run/KORV.INI"
show "$work/missing.out"
expect "missing B: exit code 1" [ "$rc" -eq 1 ]
expect "missing B: the message shown" has "$work/missing.out" 'message "KORV - Info": KORV B not found or device driver not installed!'
expect "missing B: named as missing" has "$work/missing.out" "the server started without a part it needs"
expect "missing B: only B" has "$work/missing.out" "  KORV B not found or device driver not installed!"
expect "missing B: ended cleanly" lacks "$work/missing.out" "did not end cleanly"

# A font link of the Wine prefix that leads nowhere is replaced at the session's start, which goes
# on; the time limit is read as decimal whatever its leading zeros (not "010" = 8).
fonts=(/usr/share/wine/fonts/*)
font=${fonts[0]}
ln -sfn "$work/no-such-font.ttf" "$run/wine/prefix/drive_c/windows/Fonts/${font##*/}"
runsh "$work/limit.out" --exit-after 010
show "$work/limit.out"
expect "limit: exit code 0" [ "$rc" -eq 0 ]
expect "limit: 10 s given to the server" has "$work/limit.out" "time limit: /exitafter=10000 ends the server"
expect "limit: named in seconds" has "$work/limit.out" "ended cleanly at its time limit of 10 s"
expect "printer: the session's printer writes into the start folder" [ "$(cat "$run/wine/prefix/korv-printer")" = "$run/print.ps" ]
expect "printer: in the prefix's registry" has "$run/wine/prefix/system.reg" 'KORV Test PostScript'

# Closed as File > Exit closes it, long before its limit: run.sh names the time it ran, not the limit.
"$root/tools/run.sh" --exit-after 60 > "$work/closed.out" 2>&1 < /dev/null &
closed=$!
pids+=("$closed")
expect "closed: its Wine session" wait_for "[ -s '$run/wine/env' ]" 60
expect "closed: the server came up" \
  bash -c ". '$run/wine/env' && wine '$build/bin/korv_waitwindow.exe' 'KORV Server' 60000"
bash -c ". '$run/wine/env' && wine '$build/bin/korv_closewindow.exe' 'KORV Server' 30000" > /dev/null 2>&1
rc=0
wait "$closed" || rc=$?
show "$work/closed.out"
expect "closed: exit code 0" [ "$rc" -eq 0 ]
expect "closed: before the limit" grep -qE "ended cleanly after [0-9]+\.[0-9] s, before its time limit of 60 s" "$work/closed.out"
expect "closed: not the limit" lacks "$work/closed.out" "after 60 s"

# Around tools/serial-pair.sh, which starts the run's Wine session first and hands its display
# on: run.sh keeps that hidden display and the server comes up.
rc=0
"$root/tools/serial-pair.sh" "$run/wine" "$root/tools/run.sh" --exit-after 5 > "$work/serial.out" 2>&1 < /dev/null || rc=$?
show "$work/serial.out"
expect "serial pair: exit code 0" [ "$rc" -eq 0 ]
expect "serial pair: the server came up" lacks "$work/serial.out" "did not come up"
expect "serial pair: ended cleanly at the limit" has "$work/serial.out" "ended cleanly at its time limit of 5 s"
expect "fonts: the dangling link replaced" [ "$(readlink "$run/wine/prefix/drive_c/windows/Fonts/${font##*/}")" = "$font" ]

# A list file in a folder that does not exist: the start begins no run, the file goes on to its
# "exit" long before the limit, the message is printed and the exit code is not 0.
printf 'savedata=2\nlumname=nodir\\RUNB.lum\nstart\nexit\n' > "$work/nodir.ctl"
start=$SECONDS
runsh "$work/nodir.out" --exit-after 60 --script "$work/nodir.ctl"
show "$work/nodir.out"
expect "nodir: exit code 1" [ "$rc" -eq 1 ]
expect "nodir: before the time limit" [ $((SECONDS - start)) -lt 50 ]
expect "nodir: the message shown" has "$work/nodir.out" 'Cannot open file nodir\RUNB.lst'
expect "nodir: the start named" has "$work/nodir.out" "a start of the control file began no run"

# A run whose control file waits for the GO-Line until the time limit (08: 8 s, not a number that
# bash refuses as octal); meanwhile a second run.sh
# in the same start folder names it and leaves it alone, and the first still ends cleanly.
printf 'savedata=0\ndigio=10\nstart\nexit\n' > "$work/goline.ctl"
"$root/tools/run.sh" --exit-after 08 --script "$work/goline.ctl" > "$work/first.out" 2>&1 < /dev/null &
first=$!
pids+=("$first")
expect "goline: the server waits for the trigger" wait_for "grep -q 'Now waiting for trigger' '$run/ui.log' 2>/dev/null" 60
runsh "$work/second.out" --exit-after 5
show "$work/second.out"
expect "second: exit code 3" [ "$rc" -eq 3 ]
expect "second: names the first" has "$work/second.out" "another tools/run.sh (pid $first) runs korv in $run; this one leaves it alone"
rc=0
wait "$first" || rc=$?
show "$work/first.out"
expect "goline: exit code 1" [ "$rc" -eq 1 ]
expect "goline: the file did not run to its end" has "$work/first.out" "the control file did not run to its end"
expect "goline: the time limit named" has "$work/first.out" "the time limit of 8 s ended the server"
expect "goline: ended cleanly all the same" lacks "$work/first.out" "did not end cleanly"

# Interactive without a display: it says where korv runs, the server starts the display program;
# Ctrl-C closes korv as its window's close does and ends the Wine session.
# With job control a background job takes SIGINT as a foreground one does from the terminal
# (without it, bash starts it with SIGINT ignored, and an ignored signal cannot be trapped).
set -m
"$root/tools/run.sh" > "$work/interactive.out" 2>&1 < /dev/null &
interactive=$!
set +m
pids+=("$interactive")
expect "interactive: says where it runs" wait_for "grep -q 'korv runs on the hidden display' '$work/interactive.out'" 60
expect "interactive: its Wine session" wait_for "[ -s '$run/wine/env' ]" 60
# The server's start-up ends with the start of the display program, which run.sh builds.
expect "interactive: the display program started" \
  bash -c ". '$run/wine/env' && wine '$build/bin/korv_waitwindow.exe' zekframe-KORV 30000"
kill -INT "$interactive"
if ! expect "interactive: ends after Ctrl-C" wait_for "! kill -0 $interactive 2>/dev/null" 60; then
  kill -TERM "$interactive" 2>/dev/null || true
  wait_for "! kill -0 $interactive 2>/dev/null" 30 || kill -KILL "$interactive" 2>/dev/null || true
  "$root/tools/wine-session.sh" stop "$run/wine"
fi
rc=0
wait "$interactive" || rc=$?
show "$work/interactive.out"
expect "interactive: exit code 130" [ "$rc" -eq 130 ]
expect "interactive: the question answered" has "$work/interactive.out" "run.sh: answered No: KORV Server: Save Settings ?"
expect "interactive: no process of its Wine session left" \
  [ -z "$(grep -lzsx "WINEPREFIX=$run/wine/prefix" /proc/[0-9]*/environ || true)" ]
exit $failed
