#!/usr/bin/env bash
# One Wine session for a whole test run: one Xvfb display (or the display named by
# KORV_WINE_DISPLAY), one prefix (created and configured once, or copied from
# KORV_WINE_PREFIX_FROM), one persistent wineserver and one warm-up process.
#   wine-session.sh start <state-dir>   bring the session up (idempotent)
#   wine-session.sh stop  <state-dir>   end wineserver and Xvfb
# The state folder keeps the prefix, the display name and an env file that wine-run.sh reads.
set -euo pipefail
# A step that fails names itself: the callers print it where a CI log shows it.
trap 'echo "wine-session: ${cmd:-?} of ${state:-?} failed (exit code $?) at line $LINENO: $BASH_COMMAND" >&2' ERR
cmd=${1:?start|stop}
state=${2:?state folder}
mkdir -p "$state"
state=$(cd "$state" && pwd)

export WINEPREFIX="$state/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

# The session's display name (an older session folder keeps the Xvfb number alone).
display_name() {
  local d
  d=$(cat "$state/display" 2>/dev/null) || return 1
  case "$d" in *:*) printf '%s' "$d" ;; *) printf ':%s' "$d" ;; esac
}

display_alive() {
  [ -s "$state/display" ] && xdpyinfo -display "$(display_name)" >/dev/null 2>&1
}

# KORV_WINE_DISPLAY names a display to use instead of an Xvfb of the session's own (tools/run.sh
# passes the user's display); it is never stopped by this script.
start_display() {
  if [ -n "${KORV_WINE_DISPLAY:-}" ] && xdpyinfo -display "$KORV_WINE_DISPLAY" >/dev/null 2>&1; then
    # The session's own Xvfb named back to it (a DISPLAY taken from its env file) stays.
    if [ -s "$state/xvfb.pid" ] && [ "$KORV_WINE_DISPLAY" = "$(display_name || true)" ]; then return 0; fi
    if [ -s "$state/xvfb.pid" ]; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
    rm -f "$state/xvfb.pid"
    printf '%s' "$KORV_WINE_DISPLAY" > "$state/display"
    return 0
  fi
  display_alive && [ -s "$state/xvfb.pid" ] && return 0
  # A machine busy with builds and other sessions starting beside this one can take a while;
  # an Xvfb that did not come up in 30 s is ended and started once more.
  local try
  for try in 1 2; do
    if [ -s "$state/xvfb.pid" ]; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
    rm -f "$state/display" "$state/display.tmp" "$state/xvfb.pid"
    # setsid: a ctest time-out kills the whole process tree of a test, never the display.
    # -maxclients: every Wine process holds several connections; the default of 256 ran out on a
    # machine with many cores, and a Wine process that cannot connect creates no window at all.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -maxclients 2048 \
      3>"$state/display.tmp" >"$state/xvfb.log" 2>&1 < /dev/null &
    echo $! > "$state/xvfb.pid"
    for _ in $(seq 1 300); do
      if [ -s "$state/display.tmp" ]; then
        printf ':%s' "$(tr -d '\n' < "$state/display.tmp")" > "$state/display"
        display_alive && return 0
      fi
      sleep 0.1
    done
    echo "wine-session: Xvfb did not start in 30 s (try $try); it said:" >&2
    tail -n 5 "$state/xvfb.log" >&2 || true
  done
  return 1
}

case "$cmd" in
start)
  start_display
  DISPLAY="$(display_name)"
  export DISPLAY
  # KORV_WINE_PREFIX_FROM names a prefix made before (that of another session of the same build,
  # see tools/wine-desk.sh): a copy of it takes seconds where a new one takes a minute.
  from=${KORV_WINE_PREFIX_FROM:-}
  if [ ! -f "$WINEPREFIX/system.reg" ] && [ -n "$from" ] && [ -f "$from/system.reg" ]; then
    rm -rf "$WINEPREFIX"
    cp -a "$from" "$WINEPREFIX.tmp" && mv "$WINEPREFIX.tmp" "$WINEPREFIX" || rm -rf "$WINEPREFIX.tmp"
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
    # Without a window manager every hide or destroy of a visible top-level window
    # would otherwise wait 2 s.
    for try in 1 2 3; do
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 && break
      echo "wine-session: the prefix's window setting was not written (try $try)" >&2
      wineserver -w || true
    done
    wineserver -w || true
  fi
  # Wine's own fonts (fonts-wine: Marlett draws the title-bar buttons, Tahoma the dialogs) in
  # the prefix's Fonts folder: this Wine looks for them in its data folder under a path that it
  # cannot open. A prefix made before the package came gets them at its next start. A link that
  # leads nowhere (the package moved, the prefix was copied) is replaced; a font that cannot be
  # linked is named and left out, never the end of the start.
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  mkdir -p "$fonts" 2>/dev/null || true
  for font in /usr/share/wine/fonts/*; do
    if [ -e "$font" ] && [ ! -e "$fonts/${font##*/}" ]; then
      ln -sfn "$font" "$fonts/${font##*/}" 2>/dev/null ||
        echo "wine-session: could not link $font into $fonts" >&2
    fi
  done
  # Exit code 2: a persistent server for this prefix runs already.
  wineserver -p >/dev/null 2>&1 || true
  if [ ! -f "$state/warm" ]; then
    # The first process of a server starts Wine's helper services, which keep its stdout
    # open; that must never be a test.
    wine cmd.exe /c exit >/dev/null 2>&1 < /dev/null || true
    touch "$state/warm"
  fi
  cat > "$state/env" <<ENV
export WINEPREFIX="$WINEPREFIX"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
export DISPLAY="$(display_name)"
ENV
  ;;
stop)
  if [ -d "$WINEPREFIX" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [ -s "$state/xvfb.pid" ]; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
  rm -f "$state/env" "$state/warm" "$state/display" "$state/display.tmp" "$state/xvfb.pid"
  ;;
*)
  echo "usage: wine-session.sh start|stop <state-dir>" >&2; exit 2 ;;
esac
