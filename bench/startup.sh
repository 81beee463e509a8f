#!/usr/bin/env bash
# Start-up speed of the skinned window under Wine (warm server): wall time
# from starting the process to the end of its first paint (the program
# prints "first paint" then, and ends; its exit is not counted: Wine takes
# about two seconds to end any process that had a window), for the
# installer's skin (uifw/skin_demo.exe: skin zip
# from the resource, layout, fonts, PNG/WebP decoding, first page painted)
# against a reference, a plain Win32 window painting white
# (uifw/empty_window.exe). Prints medians of N runs (default 7), the ratio,
# and whether the skinned window meets the 0.5 s target; then the skinned
# window once more at 192 DPI (200 % display scale).
# Then the installer itself (build/win32/LumoraSetup.exe, with its payload
# resources): time until its window titled "安装程序" is visible on the X
# display (polled every 20 ms; it prints nothing), beside the reference timed
# the same way, in a throwaway prefix.
#   bench/startup.sh [runs]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build/win32
runs=${1:-7}
skin=$build/uifw/skin_demo.exe
reference=$build/uifw/empty_window.exe
for exe in "$skin" "$reference"; do
  [ -f "$exe" ] || { echo "missing $exe: build first (cmake --build --preset win32)" >&2; exit 1; }
done

# Warm the server and the prefix (first runs load fonts and DLLs).
"$repo/scripts/wine-run" "$reference" >/dev/null 2>&1 || true
"$repo/scripts/wine-run" "$skin" --exit-after-paint >/dev/null 2>&1 || true

calc() { awk "BEGIN { print ($1) }"; }  # floating-point arithmetic and comparisons

measure() {  # measure exe args...: prints the median time to "first paint" in seconds
  local times=() i start painted
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    painted=$("$repo/scripts/wine-run" "$@" 2>/dev/null | { read -r _ && date +%s%N; cat >/dev/null; })
    [ -n "$painted" ] || { echo "no first paint from $1" >&2; exit 1; }
    times+=("$(calc "($painted - $start) / 1000000000")")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.3f\n", a[int((NR+1)/2)]}'
}

ref=$(measure "$reference")
skinned=$(measure "$skin" --exit-after-paint)
ratio=$(calc "$skinned / $ref")
printf 'reference  empty_window.exe (plain window, white paint)  %s s\n' "$ref"
printf 'skinned    skin_demo.exe (installer skin, first page)    %s s\n' "$skinned"
printf 'ratio      skinned / reference                           %.2f\n' "$ratio"
if [ "$(calc "$skinned <= 0.5")" = 1 ]; then
  echo "target     first page within 0.5 s: met"
else
  echo "target     first page within 0.5 s: NOT met"
fi

# The same at 200 % display scale (LogPixels 192: a 1200x760 window, fonts
# and the 2x images), in a throwaway prefix.
prefix=$(mktemp -d /tmp/lumora-bench-XXXXXX)/prefix
cleanup() {
  LUMORA_WINEPREFIX=$prefix "$repo/scripts/wine-stop" >/dev/null 2>&1 || true
  rm -rf "$(dirname "$prefix")"
}
trap cleanup EXIT
LUMORA_WINEPREFIX=$prefix "$repo/scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1
set_dpi() { LUMORA_WINEPREFIX=$prefix "$repo/scripts/wine-run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1; }
set_dpi 192
export LUMORA_WINEPREFIX=$prefix
"$repo/scripts/wine-run" "$skin" --exit-after-paint >/dev/null 2>&1 || true
skinned192=$(measure "$skin" --exit-after-paint)
unset LUMORA_WINEPREFIX
set_dpi 96
printf 'skinned    skin_demo.exe at 192 DPI (1200x760)           %s s\n' "$skinned192"
if [ "$(calc "$skinned192 <= 0.5")" = 1 ]; then
  echo "target     first page within 0.5 s at 192 DPI: met"
else
  echo "target     first page within 0.5 s at 192 DPI: NOT met"
fi

installer=$build/LumoraSetup.exe
[ -f "$installer" ] || exit 0
export DISPLAY=$(cat "$prefix.state/display")

window_with_title() {  # window_with_title title: prints the id of a visible window with that title
  local id
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && { echo "$id"; return 0; }
  done
  return 1
}

visible() {  # visible title exe args...: prints the median time until the window is visible
  local title=$1 times=() i start shown id pid
  shift
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    LUMORA_WINEPREFIX=$prefix "$repo/scripts/wine-run" "$@" >/dev/null 2>&1 &
    pid=$!
    id=
    for _ in $(seq 1 1500); do
      id=$(window_with_title "$title") && break
      sleep 0.02
    done
    shown=$(date +%s%N)
    [ -n "$id" ] || { echo "no window titled $title" >&2; kill "$pid" 2>/dev/null; exit 1; }
    times+=("$(calc "($shown - $start) / 1000000000")")
    python3 "$repo/tests/e2e/xclose.py" "$id" >/dev/null 2>&1 || true
    for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.3f\n", a[int((NR+1)/2)]}'
}

"$repo/scripts/wine-run" "$reference" >/dev/null 2>&1 || true
ref_visible=$(visible "Empty" "$reference" --stay)
setup_visible=$(visible "安装程序" "$installer")
printf 'reference  empty_window.exe window visible                %s s\n' "$ref_visible"
printf 'installer  LumoraSetup.exe window visible (payload in)   %s s\n' "$setup_visible"
printf 'ratio      installer / reference                          %.2f\n' "$(calc "$setup_visible / $ref_visible")"
