#!/usr/bin/env bash
# The skinned framework with the installer's skin, as a person sees it: the
# first page, the window grown to 600×428 with the custom-location area, and
# the progress page with frame 0 of the animation strip. Screenshots go to
# out/skin-*.png. Also: Chinese text has glyphs in the layout's font, a click
# on 自定义安装 grows the window, and dragging the background moves it.
# Drives build/win32/uifw/skin_demo.exe (the framework and skin without the
# installer's window behaviour).
. "$(dirname "$0")/lib.sh"
exe=${1:?path of LumoraSetup.exe}
demo=$(dirname "$exe")/uifw/skin_demo.exe
title="Lumora安装程序"
e2e_init
[ -f "$demo" ] || { e2e_fail "skin demo built at $demo"; e2e_finish; }

log=$(mktemp)
start_demo() {  # start_demo args...: runs the demo, stdout to $log
  E2E_APP_RC=$(mktemp)
  rm -f "$E2E_APP_RC"
  ( "$E2E_REPO/scripts/wine-run" "$demo" "$@" >"$log" 2>/dev/null; echo $? >"$E2E_APP_RC" ) &
  E2E_APP_PID=$!
}
stop_demo() {  # stop_demo id: closes the window and waits for the program
  e2e_close "$1"
  e2e_wait_exit 30 >/dev/null || e2e_fail "demo ended after its window closed"
}
pixel() {  # pixel file x y: "r,g,b"
  convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)],%[fx:int(255*p{'"$2"','"$3"'}.g)],%[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}
is_red() { IFS=, read -r r g b <<<"$(pixel "$@")"; [ "$r" -gt 200 ] && [ "$g" -lt 130 ] && [ "$b" -lt 130 ]; }
is_color() { [ "$(pixel "$1" "$2" "$3")" = "$4" ]; }
shot_with_shadow() {  # shot_with_shadow id name: the window and 10 pixels around it
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root "$E2E_OUT/.root.png" 2>/dev/null
  convert "$E2E_OUT/.root.png" -crop "$((WIDTH + 20))x$((HEIGHT + 20))+$((X - 10))+$((Y - 10))" +repage "$E2E_OUT/$2.png"
  rm -f "$E2E_OUT/.root.png"
  echo "screenshot: $E2E_OUT/$2.png"
}
window_xy() { xdotool getwindowgeometry "$1" | sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p'; }

# First page.
start_demo --check-glyphs
id=$(e2e_find_window "$title" 90) || { e2e_fail "skinned window appeared"; e2e_finish; }
e2e_wait_for 10 grep -q "glyphs missing" "$log"
e2e_check "window is 600x380 ($(e2e_window_size "$id"))" test "$(e2e_window_size "$id")" = "600x380"
e2e_check "Chinese texts have glyphs in the layout font ($(tr '\n' ' ' <"$log"))" grep -q "glyphs missing: 0" "$log"
sleep 1
e2e_shot "$id" skin-first-page
shot_with_shadow "$id" skin-first-page-shadow
first=$E2E_OUT/skin-first-page.png
e2e_check "start button drawn red" is_red "$first" 260 241
e2e_check "background white" is_color "$first" 100 100 "255,255,255"
e2e_check "agreement box ticked (red)" is_red "$first" 24 341

# Dragging the background moves the window; a click on 自定义安装 grows it.
before=$(window_xy "$id")
xdotool mousemove --window "$id" 120 120 mousedown 1 sleep 0.3 mousemove_relative --sync 40 30 sleep 0.3 mouseup 1
sleep 0.5
after=$(window_xy "$id")
e2e_check "dragging the background moved the window ($before -> $after)" test "$before" != "$after"
e2e_click "$id" 550 347
e2e_wait_for 10 test "$(e2e_window_size "$id")" = "600x428"
e2e_check "custombtn click grows the window to 600x428 ($(e2e_window_size "$id"))" test "$(e2e_window_size "$id")" = "600x428"
stop_demo "$id"

# The custom-location area, opened at start.
start_demo --custom
id=$(e2e_find_window "$title" 90) || { e2e_fail "skinned window appeared (custom)"; e2e_finish; }
e2e_wait_for 10 test "$(e2e_window_size "$id")" = "600x428"
e2e_check "custom area window is 600x428 ($(e2e_window_size "$id"))" test "$(e2e_window_size "$id")" = "600x428"
sleep 1
e2e_shot "$id" skin-custom-area
custom=$E2E_OUT/skin-custom-area.png
e2e_check "custom area background #F8F8F8" is_color "$custom" 10 420 "248,248,248"
e2e_check "browse button drawn red" is_red "$custom" 478 400
stop_demo "$id"

# The progress page with frame 0 of the strip.
start_demo --page=2 --progress=0
id=$(e2e_find_window "$title" 90) || { e2e_fail "skinned window appeared (progress)"; e2e_finish; }
sleep 1
e2e_shot "$id" skin-progress-page
progress=$E2E_OUT/skin-progress-page.png
e2e_check "frame 0: the badge in the middle is red" is_red "$progress" 270 156
e2e_check "frame 0: its arc starts at the top" is_red "$progress" 310 86
not_red() { ! is_red "$@"; }
e2e_check "frame 0: the arc has not reached the bottom" not_red "$progress" 300 226
stop_demo "$id"
rm -f "$log"
e2e_finish
