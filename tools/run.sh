#!/usr/bin/env bash
# Builds and starts the acquisition server korv with simulated modules (ferrox.dll), in the
# start folder build/run (its KORV.INI and ferroxsim.ini come from tools/run/ once and are kept
# so that they can be edited), under a Wine session of the run's own. Returns when the server ends.
#   tools/run.sh                   the server on the user's display when DISPLAY is set and
#                                  reachable, else on a hidden Xvfb display of the run's own (named
#                                  at the start); Ctrl-C closes the server as closing its window
#                                  does (its questions answered: OK, No to a Yes/No question)
#   tools/run.sh --exit-after <s>  scripted: the server ends by itself <s> seconds (decimal: 10,
#                                  010 or 2.5) after its start-up, message boxes are answered
#                                  automatically, and every message the programs showed is
#                                  printed at the end; the exit code is not 0 when it did not come
#                                  up, started without a library or module it needs, or did not
#                                  end cleanly, when a start of a control file began no run, or
#                                  when a control file still waited for a run at the end
#   tools/run.sh --script <file>   the server runs the control file once its start-up has ended
#                                  ("/run="); with --exit-after too, the file's "exit" must end it
#                                  before that limit (the limit ending it is a failure)
# One run.sh at a time in a start folder: a second one names the one that runs, leaves it alone
# and ends with exit code 3. For tests, KORV_RUN_FOLDER names another start folder and
# KORV_RUN_BUILD another (configured) Windows build folder than build/win. KORV_JOBS sets the
# build's parallel jobs (default: the processor count). The display program VORLIX, which the
# server starts, works in the start folder too: its colour file VORLIX.COL is copied there once.
# The Wine session gets a PostScript printer, the default, whose port is the file print.ps of the
# start folder: File > Print... of the programs writes there (gs or any PostScript viewer reads it).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

usage() { sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
exit_after=""
script=""
while [ $# -gt 0 ]; do
  case "$1" in
    --exit-after) [ $# -ge 2 ] || usage; exit_after=$2; shift 2 ;;
    --script) [ $# -ge 2 ] || usage; script=$2; shift 2 ;;
    -h|--help) usage ;;
    *) echo "run.sh: unknown argument $1" >&2; usage ;;
  esac
done
# The limit in ms for the server ("/exitafter="), and in seconds as the messages name it. The
# number is decimal whatever its leading zeros ("010" is 10 s), to the millisecond ("2.5").
exit_ms=""
limit=""
if [ -n "$exit_after" ]; then
  if ! [[ "$exit_after" =~ ^([0-9]+)(\.([0-9]{1,3}))?$ ]]; then
    echo "run.sh: --exit-after takes seconds, whole or to the millisecond (10, 2.5): not $exit_after" >&2; exit 2
  fi
  whole=${BASH_REMATCH[1]}
  fraction=${BASH_REMATCH[3]}
  while [ "${#whole}" -gt 1 ] && [ "${whole:0:1}" = 0 ]; do whole=${whole:1}; done
  fraction=$(printf '%-3s' "$fraction"); fraction=${fraction// /0}
  if [ "${#whole}" -gt 7 ] || [ $((10#$whole * 1000 + 10#$fraction)) -gt 2147483647 ]; then
    echo "run.sh: --exit-after takes at most 2147483.647 seconds: not $exit_after" >&2; exit 2
  fi
  exit_ms=$((10#$whole * 1000 + 10#$fraction))
  limit=$((exit_ms / 1000))
  if [ $((exit_ms % 1000)) -ne 0 ]; then
    limit=$(printf '%d.%03d' $((exit_ms / 1000)) $((exit_ms % 1000)))
    limit=${limit%0}; limit=${limit%0}
  fi
fi

if [ -n "$script" ]; then
  [ -f "$script" ] || { echo "run.sh: no control file $script" >&2; exit 2; }
  script=$(cd "$(dirname "$script")" && pwd)/${script##*/}
  # The server takes its options up to the first blank.
  case "$script" in *" "*) echo "run.sh: the control file's path must hold no blank: $script" >&2; exit 2 ;; esac
fi

run=${KORV_RUN_FOLDER:-$root/build/run}
build=${KORV_RUN_BUILD:-$root/build/win}
mkdir -p "$run"
run=$(cd "$run" && pwd)

# One run at a time in a start folder: its Wine session, logs and list files are the run's. The
# lock is held on descriptor 9 by this script alone; every program it starts gets 9 closed
# ("9>&-"), so that a Wine process left behind never holds it.
exec 9>>"$run/run.lock"
if ! flock -n 9; then
  echo "run.sh: another tools/run.sh (pid $(cat "$run/run.pid" 2>/dev/null || echo unknown)) runs korv in $run;" \
       "this one leaves it alone and ends" >&2
  exit 3
fi
echo $$ > "$run/run.pid"

"$root/tools/install-deps.sh" 9>&-
jobs=${KORV_JOBS:-$(nproc)}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null 9>&-
fi
cmake --build "$build" -j "$jobs" --target korv_run_programs 9>&-

for file in KORV.INI ferroxsim.ini; do
  [ -f "$run/$file" ] || cp "$root/tools/run/$file" "$run/$file"
done
# The control files that the server ships (the offset calibration's) and the display program's
# colours (without them it draws every colour black), likewise kept: both programs work in the
# start folder.
for file in "$build"/bin/*.ctl "$build/bin/VORLIX.COL"; do
  if [ -f "$file" ] && [ ! -f "$run/${file##*/}" ]; then cp "$file" "$run/"; fi
done

winpath() { printf 'Z:%s' "${1//\//\\}"; }

# A Wine session of the run's own: the user's display when it answers, else an Xvfb. A DISPLAY
# that is the session's own Xvfb (tools/serial-pair.sh started the session and runs run.sh in it)
# is no user's display: the session keeps it.
state="$run/wine"
hidden=""
own_display=""
if [ -s "$state/xvfb.pid" ] && [ -s "$state/display" ]; then own_display=$(cat "$state/display"); fi
if [ -n "${DISPLAY:-}" ] && [ "$DISPLAY" = "$own_display" ]; then
  unset KORV_WINE_DISPLAY
  hidden="DISPLAY=$DISPLAY is the hidden display of this run's Wine session"
elif [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
  export KORV_WINE_DISPLAY="$DISPLAY"
elif [ -n "${DISPLAY:-}" ]; then
  hidden="DISPLAY=$DISPLAY does not answer"
else
  hidden="DISPLAY is not set"
fi
trap '"$root/tools/wine-session.sh" stop "$state" 9>&-' EXIT
"$root/tools/wine-session.sh" start "$state" 9>&-
. "$state/env"

# The session's printer: PostScript into print.ps of the start folder, set up once per prefix
# (again when the start folder moved). Without it File > Print... says "No printer is installed!".
printout="$run/print.ps"
if [ "$(cat "$WINEPREFIX/korv-printer" 2>/dev/null)" != "$printout" ]; then
  if wine "$build/bin/korv_addprinter.exe" "$(winpath "$printout")" >/dev/null 9>&-; then
    printf '%s' "$printout" > "$WINEPREFIX/korv-printer"
  else
    echo "run.sh: no printer could be set up in the Wine session: File > Print... finds none" >&2
  fi
fi

bin="$build/bin"
export FERROXSIM_INI
FERROXSIM_INI=$(winpath "$run/ferroxsim.ini")
options=()
[ -z "$script" ] || options+=("/run=$(winpath "$script")")

# Ctrl-C (and TERM, HUP) is only counted here; the wait for the server below acts on it, since
# bash runs a trap only between commands.
signals=0
trap 'signals=$((signals + 1))' INT TERM HUP

# Closes the server as its window's close does, its questions answered (in the background, so
# that a further Ctrl-C can end the session at once); a server that outlasts the minute ends
# with the session.
close_server() {
  if ! wine "$bin/korv_closewindow.exe" "KORV Server" 60000 9>&- | sed 's/^/run.sh: answered /'; then
    "$root/tools/wine-session.sh" stop "$state" 9>&-
  fi
}

# Waits for the server (process $server) and sets $rc to its exit code. The first signal closes
# it, a further one ends its Wine session at once.
wait_server() {
  local status handled=0 closing=""
  while :; do
    if [ "$signals" -gt "$handled" ]; then
      handled=$signals
      if [ -z "$closing" ]; then
        closing=1
        echo "run.sh: closing korv as its window's close does (Ctrl-C again ends its Wine session at once)"
        close_server &
      else
        echo "run.sh: ending korv's Wine session at once"
        "$root/tools/wine-session.sh" stop "$state" 9>&-
      fi
    fi
    status=0
    wait "$server" || status=$?
    if ! kill -0 "$server" 2>/dev/null; then
      rc=$status
      # A wait that a signal cut short has not taken the code yet.
      wait "$server" 2>/dev/null && rc=0 || { status=$?; [ "$status" -eq 127 ] || rc=$status; }
      return
    fi
  done
}

cd "$run"
if [ -z "$exit_after" ]; then
  if [ -n "$hidden" ]; then
    echo "run.sh: $hidden: korv runs on the hidden display $DISPLAY (an Xvfb of this run's own that" \
         "nobody sees); Ctrl-C closes it"
  fi
  echo "run.sh: korv runs (start folder $run); close its window or press Ctrl-C to end it"
  echo "run.sh: File > Print... prints as PostScript into $printout"
  # setsid: a Ctrl-C at the terminal reaches this script, which closes the server, not Wine.
  setsid wine "$bin/korv.exe" "${options[@]}" 9>&- &
  server=$!
  rc=0
  wait_server
  if [ "$signals" -gt 0 ]; then
    echo "run.sh: korv ended after Ctrl-C"
    exit 130
  fi
  exit $rc
fi

# Scripted: answers every box with OK (No for the questions), logs the boxes, the messages shown
# and the server's notes, and the data-exchange calls; starts no display program.
rm -f "$run/ui.log" "$run/rovud.log"
export KORV_UI_AUTO=1 ROVUD_NO_CLIENT=1
export KORV_UI_LOG ROVUD_LOG
KORV_UI_LOG=$(winpath "$run/ui.log")
ROVUD_LOG=$(winpath "$run/rovud.log")
# A server that hangs is stopped two minutes after its time (and with the session).
started_ms=$(date +%s%3N)
setsid timeout $((exit_ms / 1000 + 121)) wine "$bin/korv.exe" "/exitafter=$exit_ms" "${options[@]}" 9>&- &
server=$!
failed=0
came_up=0
for _ in $(seq 1 30); do
  if wine "$bin/korv_waitwindow.exe" "KORV Server" 2000 9>&-; then came_up=1; break; fi
  kill -0 "$server" 2>/dev/null || break
  [ "$signals" -eq 0 ] || break
done
rc=0
wait_server
# How long the server ran, in seconds to a tenth.
ran_ms=$(( $(date +%s%3N) - started_ms ))
ran=$(printf '%d.%d' $((ran_ms / 1000)) $((ran_ms % 1000 / 100)))

# Every line of the UI log ("kind|caption|text"; a line without a kind continues a text).
print_messages() {
  if [ ! -s "$run/ui.log" ]; then
    echo "run.sh: the programs showed no message"
    return
  fi
  echo "run.sh: what the programs showed (boxes answered OK, questions No, dialogs cancelled):"
  awk -F'|' '
    /^[0-9]+\|/ {
      kind = $1; caption = $2; text = substr($0, length($1) + length($2) + 3)
      if (kind == 1) printf "  box \"%s\": %s\n", caption, text
      else if (kind == 2 || kind == 3) printf "  file dialog \"%s\" (cancelled): %s\n", caption, text
      else if (kind == 4) printf "  print dialog (cancelled)\n"
      else if (kind == 5) printf "  help file (not shown): %s\n", text
      else if (kind == 6) printf "  program (not started): %s\n", text
      else if (kind == 7) printf "  message \"%s\": %s\n", caption, text
      else if (kind == 8) printf "  note of the server: %s\n", text
      else print "  " $0
      next
    }
    { print "    " $0 }' "$run/ui.log"
}
note() { grep -q "^8|[^|]*|$1:" "$run/ui.log" 2>/dev/null; }

print_messages
if [ "$came_up" -eq 0 ]; then
  echo "run.sh: the server did not come up: no window \"KORV Server\"" >&2; failed=1
fi
if [ "$rc" -ne 0 ]; then
  echo "run.sh: the server ended with exit code $rc" >&2; failed=1
fi
# What the start-up found missing: a library ("ROVUD.DLL not found") or the modules ("KORV A not
# found or device driver not installed!"). A file that a command of the control file did not find
# ("File X not found!") is the file's business: it is printed above with the other messages.
# The log's lines end in CR LF.
missing=$(tr -d '\r' 2>/dev/null < "$run/ui.log" |
  grep -E '^[0-9]+\|[^|]*\|([^ |]+ not found|.* not found or device driver not installed!)$' || true)
if [ -n "$missing" ]; then
  echo "run.sh: the server started without a part it needs:" >&2
  printf '%s\n' "$missing" | awk -F'|' '{ print "  " substr($0, length($1) + length($2) + 3) }' >&2
  failed=1
fi
# A clean end: the clients released, then the last store, then the library freed.
if ! tail -n 1 "$run/rovud.log" 2>/dev/null | grep -q " unload\$" ||
   ! grep -q " DestroyClient\$" "$run/rovud.log"; then
  echo "run.sh: the server did not end cleanly; last calls of the data-exchange library:" >&2
  if [ -s "$run/rovud.log" ]; then tail -n 5 "$run/rovud.log" >&2; else echo "  (none)" >&2; fi
  failed=1
fi
if note "start without run"; then
  echo "run.sh: a start of the control file began no run (see the messages above)" >&2; failed=1
fi
if note "control file unfinished"; then
  echo "run.sh: the control file did not run to its end: it still waited for a run when the server ended" >&2
  failed=1
fi
if [ -n "$script" ] && note "time limit"; then
  echo "run.sh: the time limit of $limit s ended the server, not the control file's \"exit\"" >&2; failed=1
fi
if [ "$signals" -gt 0 ]; then
  echo "run.sh: korv ended after Ctrl-C"
  exit 130
fi
if [ "$failed" -eq 0 ]; then
  if [ -n "$script" ]; then
    echo "run.sh: korv came up with the simulated modules, ran $script and ended cleanly after $ran s"
  elif note "time limit"; then
    echo "run.sh: korv came up with the simulated modules and ended cleanly at its time limit of $limit s"
  else
    # File > Exit, its close box or an "exit" over a link ended it before the limit.
    echo "run.sh: korv came up with the simulated modules and ended cleanly after $ran s," \
         "before its time limit of $limit s"
  fi
fi
exit $failed
