#!/usr/bin/env bash
# The installer at 100 %, 150 % and 200 % display scale (Wine's LogPixels 96,
# 144 and 192): the window is 600x380, 900x570 and 1200x760, the custom area
# grows it by the scaled 48 units, clicks land on the scaled controls, and a
# whole install runs through every page at each scale (screenshots
# out/dpi<N>-<page>.png). At 192 DPI the text and the logo are sharper than the
# 96-DPI window enlarged twice (tests/e2e/sharpness.py says how it measures).
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
inst_register_browser
target=$(inst_default_dir)
tree=$E2E_BUILD/tests/accessible_tree.exe

scaled() { echo $((($1 * dpi + 48) / 96)); }  # layout units to device pixels, rounded
click_at() { e2e_click "$id" "$(scaled "$1")" "$(scaled "$2")"; }
size_near() {  # size_near width height: the window within 2 pixels of it
  local got w h
  got=$(e2e_window_size "$id")
  w=${got%x*} h=${got#*x}
  [ "$w" -ge $(($1 - 2)) ] && [ "$w" -le $(($1 + 2)) ] && [ "$h" -ge $(($2 - 2)) ] && [ "$h" -le $(($2 + 2)) ]
}

for dpi in 96 144 192; do
  # A fresh start each time: no earlier installation for the window to find.
  wine reg delete 'HKCU\Software\Taldo' /f >/dev/null 2>&1
  rm -rf "$target"
  e2e_set_dpi "$dpi"
  w=$(scaled 600) h=$(scaled 380) tall=$(scaled 428)

  e2e_start_app "$exe"
  id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared at $dpi DPI"; continue; }
  sleep 2
  e2e_check "$dpi DPI: window is ${w}x${h} (is $(e2e_window_size "$id"))" size_near "$w" "$h"
  e2e_shot "$id" "dpi$dpi-first_page"
  # The start button's place as a screen reader reads it: 160x50 units.
  button=$("$E2E_REPO/scripts/wine-run" "$tree" 2>/dev/null | tr -d '\r' | awk -F'\t' '$6 == "开始安装" {print $5}')
  e2e_check "$dpi DPI: start button is $(scaled 160)x$(scaled 50) on screen (is ${button#*,*,})" \
    test "${button#*,*,}" = "$(scaled 160),$(scaled 50)"

  # The custom-location area: the window grows by the scaled 48 units, and back.
  click_at "${XY_CUSTOM[@]}"
  e2e_wait_for 10 size_near "$w" "$tall"
  e2e_check "$dpi DPI: custom area opens the window to ${w}x$tall (is $(e2e_window_size "$id"))" size_near "$w" "$tall"
  sleep 1
  e2e_shot "$id" "dpi$dpi-custom_area"
  click_at "${XY_CUSTOM[@]}"
  e2e_wait_for 10 size_near "$w" "$h"
  e2e_check "$dpi DPI: and closes it to ${w}x$h" size_near "$w" "$h"

  # The agreement page, left by a click on the background.
  click_at "${XY_AGREE_LINK[@]}"
  sleep 1.5
  e2e_shot "$id" "dpi$dpi-agreement"
  inst_area_shot "$id" "dpi$dpi-page1" 0 "$(scaled 40)" "$w" "$(scaled 280)"
  click_at "${XY_TITLE[@]}"
  sleep 1
  inst_area_shot "$id" "dpi$dpi-page0" 0 "$(scaled 40)" "$w" "$(scaled 280)"
  e2e_check "$dpi DPI: the agreement page showed and was left" \
    test "$(inst_pixel_diff "dpi$dpi-page0" "dpi$dpi-page1")" -gt $((2000 * dpi * dpi / 9216))

  # The install: progress page, finish page, "开始体验".
  click_at "${XY_START[@]}"
  e2e_shot "$id" "dpi$dpi-progress"  # at once: the demo payload unpacks in a second or two
  e2e_wait_for 180 inst_finished || e2e_fail "$dpi DPI: the install finished"
  sleep 2
  e2e_shot "$id" "dpi$dpi-finish_page"
  e2e_check "$dpi DPI: files of both archives are installed" inst_payload_installed "$target"
  if inst_click_until_exit "$id" "$(scaled "${XY_START[0]}")" "$(scaled "${XY_START[1]}")" 5; then
    rc=$(e2e_wait_exit 30)
    e2e_check "$dpi DPI: exit code 0 (was $rc)" test "$rc" = 0
  else
    e2e_fail "$dpi DPI: 开始体验 closed the installer"
    e2e_close "$id"
    e2e_wait_exit 30 >/dev/null
  fi
done

# Sharpness of the first page at 192 DPI against the 96-DPI one enlarged twice.
regions=("start_button:222,206,160,50" "logo:230,97,142,60" "title_row:10,8,200,20" "agreement_row:21,338,300,18")
python3 "$E2E_REPO/tests/e2e/sharpness.py" "$E2E_OUT/dpi96-first_page.png" "$E2E_OUT/dpi192-first_page.png" \
  "${regions[@]}" >"$E2E_OUT/dpi-sharpness.txt" || e2e_fail "sharpness measured"
cat "$E2E_OUT/dpi-sharpness.txt"
while read -r name _ native _ stretched _ ratio; do
  e2e_check "$name sharper at 192 DPI than enlarged from 96 DPI (gradient energy $native vs $stretched)" \
    awk "BEGIN { exit !($ratio >= 1.3) }"
done <"$E2E_OUT/dpi-sharpness.txt"
e2e_finish
