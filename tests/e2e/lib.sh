# Shared helpers for the end-to-end scripts. Source it, then call e2e_init.
#
# Each script gets a fresh Wine prefix of its own (with its own Xvfb display
# and wineserver), judged only from outside: files, registry, windows,
# screenshots. Everything started is stopped on exit, by prefix and PID.
set -uo pipefail
E2E_REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
E2E_OUT=${E2E_OUT:-$E2E_REPO/out}
E2E_NAME=${E2E_NAME:-$(basename "$0" .sh)}
E2E_FAILED=0

# e2e_init [prefix]: fresh prefix (or the one given), cleanup trap, DISPLAY.
e2e_init() {
  export LUMORA_WINEPREFIX=${1:-$(mktemp -d /tmp/lumora-e2e-XXXXXX)/prefix}
  E2E_OWN_PREFIX=${1:+0}
  mkdir -p "$E2E_OUT"
  trap e2e_cleanup EXIT
  # Creates the prefix, its display and its server.
  "$E2E_REPO/scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1
  export DISPLAY=$(cat "$LUMORA_WINEPREFIX.state/display")
  . "$E2E_REPO/scripts/wine-env"
}

e2e_cleanup() {
  [ -n "${E2E_APP_PID:-}" ] && kill "$E2E_APP_PID" 2>/dev/null
  "$E2E_REPO/scripts/wine-stop" >/dev/null 2>&1
  if [ "${E2E_OWN_PREFIX:-1}" != 0 ] && [ "${E2E_KEEP_PREFIX:-0}" != 1 ]; then
    rm -rf "$(dirname "$LUMORA_WINEPREFIX")"
  fi
}

e2e_fail() { echo "FAIL: $*"; E2E_FAILED=1; }
e2e_pass() { echo "ok: $*"; }
e2e_check() {  # e2e_check "description" command...
  local what=$1; shift
  if "$@"; then e2e_pass "$what"; else e2e_fail "$what"; fi
}
e2e_finish() {
  if [ "$E2E_FAILED" = 0 ]; then echo "$E2E_NAME: passed"; exit 0; fi
  echo "$E2E_NAME: FAILED"; exit 1
}

# Drive C: of the prefix as a Linux path.
e2e_drive_c() { echo "$LUMORA_WINEPREFIX/drive_c"; }

# e2e_start_app exe [args...]: starts the program in the background; its exit
# code is written to $E2E_APP_RC when it ends.
e2e_start_app() {
  E2E_APP_RC=$(mktemp)
  rm -f "$E2E_APP_RC"
  ( "$E2E_REPO/scripts/wine-run" "$@" >/dev/null 2>&1; echo $? >"$E2E_APP_RC" ) &
  E2E_APP_PID=$!
}

# e2e_wait_exit seconds: waits for the started program to end; prints its code.
e2e_wait_exit() {
  local limit=$1 i
  for ((i = 0; i < limit * 10; i++)); do
    if [ -s "$E2E_APP_RC" ]; then cat "$E2E_APP_RC"; E2E_APP_PID=; return 0; fi
    sleep 0.1
  done
  return 1
}

# e2e_find_window title seconds: prints the X window id of a visible window
# with exactly that title (xdotool search --name cannot match Chinese).
e2e_find_window() {
  local title=$1 limit=${2:-60} i id
  for ((i = 0; i < limit * 4; i++)); do
    for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ]; then echo "$id"; return 0; fi
    done
    sleep 0.25
  done
  return 1
}

# e2e_window_size id: "WIDTHxHEIGHT" as the X server sees it.
e2e_window_size() {
  xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'
}

# e2e_click id x y: a left click at window-relative coordinates.
e2e_click() {
  xdotool mousemove --window "$1" "$2" "$3" sleep 0.1 click 1
  sleep 0.3
}

# e2e_close id: closes the window as a window manager would (WM_DELETE_WINDOW).
e2e_close() {
  python3 "$E2E_REPO/tests/e2e/xclose.py" "$1"
}

# e2e_shot id name: screenshot of one window into out/<name>.png.
e2e_shot() {
  # import waits for the window's contents; one that closes meanwhile would hang it.
  timeout 20 import -window "$1" "$E2E_OUT/$2.png" 2>/dev/null ||
    timeout 20 import -window root "$E2E_OUT/$2.png" 2>/dev/null
  echo "screenshot: $E2E_OUT/$2.png"
}

# e2e_wait_for seconds command...: polls until the command succeeds.
e2e_wait_for() {
  local limit=$1 i; shift
  for ((i = 0; i < limit * 4; i++)); do
    "$@" && return 0
    sleep 0.25
  done
  return 1
}

# e2e_set_dpi dpi: the display scale programs started from now on see (Wine 8
# reads LogPixels under HKCU\Control Panel\Desktop when a process starts).
e2e_set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

# e2e_reg_query key [value]: `reg query` output as UTF-8 without CR.
e2e_reg_query() {
  wine reg query "$@" 2>/dev/null | iconv -f GBK -t UTF-8 | tr -d '\r'
}
