# Sourced by the run and test commands: a private X display, Wine prefix and ALSA capture device,
# all stopped again when the calling script exits.
# Needs BUILD set. Sets DISPLAY (unless USE_USER_DISPLAY=1), WINEPREFIX, WINEARCH, WINEDEBUG, ALSA_CONFIG_PATH.

export WINEPREFIX="$BUILD/wineprefix"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# Sound: a project-local ALSA configuration whose default device writes what is played to a file.
mkdir -p "$BUILD/alsa"
cat > "$BUILD/alsa/asound.conf" <<ASOUND
pcm.!default {
    type file
    slave.pcm "null"
    file {
        @func getenv
        vars [ VELMORA_ALSA_FILE ]
        default "$BUILD/alsa/default.raw"
    }
    format "raw"
}
ctl.!default { type hw card 0 }
ASOUND
export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$BUILD/alsa/asound.conf"

SESSION_PIDS=()
session_stop() {
  set +e
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1; fi
  for pid in "${SESSION_PIDS[@]}"; do kill "$pid" >/dev/null 2>&1; done
  for pid in "${SESSION_PIDS[@]}"; do wait "$pid" >/dev/null 2>&1; done
  SESSION_PIDS=()
}
trap session_stop EXIT
trap 'exit 130' INT TERM

session_start_xvfb() {
  # Several test runs may start at once: a display whose server is not ours is skipped.
  local n=90 pid
  while [ "$n" -lt 190 ]; do
    if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then n=$((n + 1)); continue; fi
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      if [ -e "/tmp/.X11-unix/X$n" ] && [ "$(cat "/tmp/.X$n-lock" 2>/dev/null | tr -d ' ')" = "$pid" ]; then
        SESSION_PIDS+=("$pid")
        export DISPLAY=":$n"
        SESSION_OWN_DISPLAY=1
        return 0
      fi
      sleep 0.1
    done
    kill "$pid" >/dev/null 2>&1 || true
    n=$((n + 1))
  done
  echo "session: no X display could be started" >&2
  return 1
}

# One session per build folder: a second one (./run while ./test runs) would replace this one's Wine server and so
# kill every program running under it. A helper process holds the folder's lock for as long as the calling script
# lives (its children do not inherit the lock, so a server left behind by a killed script never holds it); a second
# session waits for it.
session_lock_folder() {
  local owner=$$ held="$BUILD/session.lock.held"
  rm -f "$held"
  (
    exec 9>"$BUILD/session.lock"
    if ! flock -n 9; then
      echo "session: another ./test or ./run is using $BUILD; waiting for it to end" >&2
      flock 9
    fi
    : >"$held"
    while kill -0 "$owner" 2>/dev/null; do sleep 1; done
  ) </dev/null >/dev/null &
  SESSION_PIDS+=("$!")
  while [ ! -e "$held" ]; do sleep 0.2; done
  rm -f "$held"
}

session_start_wine() {
  session_lock_folder
  # The service processes of a persistent wineserver inherit the standard streams: keep them on /dev/null.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "session: creating the 32-bit Wine prefix in $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wine wineboot -i </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "session: wineboot could not create the prefix" >&2
      return 1
    fi
  fi
  if ! wineserver -p </dev/null >/dev/null 2>&1; then
    # A short-lived server that a build step started: replace it with a persistent one.
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    wineserver -p </dev/null >/dev/null 2>&1
  fi
  wine wineboot </dev/null >/dev/null 2>&1 || true
  # Xvfb runs no window manager, and Wine's X11 driver waits 2 s for one to withdraw every captioned window that
  # closes (a dialog, the test window): on our own display Wine places the windows itself. On the user's display
  # the window manager takes them as usual.
  local x11='HKCU\Software\Wine\X11 Driver'
  if [ "${SESSION_OWN_DISPLAY:-0}" = 1 ]; then
    wine reg add "$x11" /v Managed /d N /f </dev/null >/dev/null 2>&1 || true
  else
    wine reg delete "$x11" /v Managed /f </dev/null >/dev/null 2>&1 || true
  fi
}

# Under Wine the first program to need the desktop starts its manager, which keeps that program's standard error open
# until the desktop closes: ctest would wait for a test program's output long after it ended. Opens the desktop from
# here, with no stream of ours, and holds it open until the session ends (tools/desktophold).
session_hold_desktop() {
  local ready="$BUILD/desktop.ready"
  rm -f "$ready"
  wine "$1" "Z:${ready//\//\\}" </dev/null >/dev/null 2>&1 &
  SESSION_PIDS+=("$!")
  for _ in $(seq 1 300); do
    [ -e "$ready" ] && return 0
    sleep 0.1
  done
  echo "session: the desktop holder did not start; the tests run without it" >&2
}
