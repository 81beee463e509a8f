#!/usr/bin/env bash
# The first page before installing: the agreement box gates the start button,
# the custom-location area grows and shrinks the window, the agreement page
# shows the Chinese agreement and is left by a click on the background, and
# the close button ends the installer without installing anything.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
target=$(inst_default_dir)

e2e_start_app "$exe"
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared"; e2e_finish; }
sleep 2
e2e_shot "$id" first_page-ready
e2e_check "window is 600x380" test "$(e2e_window_size "$id")" = 600x380
inst_area_shot "$id" first_page-page0 0 40 600 280

# Agreement unticked: the start button is disabled, a click on it starts nothing
# (starting would create the install folder at once).
e2e_click "$id" "${XY_AGREE_BOX[@]}"
e2e_shot "$id" first_page-unticked
e2e_click "$id" "${XY_START[@]}"
sleep 2
e2e_check "start disabled while the agreement is unticked" test ! -e "$target"
e2e_click "$id" "${XY_AGREE_BOX[@]}"
e2e_shot "$id" first_page-ticked

# Custom-location area: 600x428 open, 600x380 closed, measured from outside.
e2e_click "$id" "${XY_CUSTOM[@]}"
e2e_wait_for 5 test "$(e2e_window_size "$id")" = 600x428
e2e_check "custom area opens the window to 600x428 (is $(e2e_window_size "$id"))" \
  test "$(e2e_window_size "$id")" = 600x428
e2e_shot "$id" first_page-custom_open
e2e_click "$id" "${XY_CUSTOM[@]}"
e2e_wait_for 5 test "$(e2e_window_size "$id")" = 600x380
e2e_check "custom area closes the window to 600x380 (is $(e2e_window_size "$id"))" \
  test "$(e2e_window_size "$id")" = 600x380

# Agreement page: opening it with the custom area open shrinks the window too.
e2e_click "$id" "${XY_CUSTOM[@]}"
e2e_wait_for 5 test "$(e2e_window_size "$id")" = 600x428
e2e_click "$id" "${XY_AGREE_LINK[@]}"
e2e_wait_for 5 test "$(e2e_window_size "$id")" = 600x380
e2e_check "the agreement page closes the custom area" test "$(e2e_window_size "$id")" = 600x380
sleep 1
e2e_shot "$id" first_page-agreement
inst_area_shot "$id" first_page-page1 0 40 600 280
e2e_check "the agreement page replaces the first page" \
  test "$(inst_pixel_diff first_page-page0 first_page-page1)" -gt 2000
# A click on the agreement text keeps the page; one on the background leaves it.
e2e_click "$id" "${XY_AGREEMENT_TEXT[@]}"
inst_area_shot "$id" first_page-page1-again 0 40 600 280
e2e_check "a click on the agreement text keeps the page" \
  test "$(inst_pixel_diff first_page-page1 first_page-page1-again)" -lt 500
e2e_click "$id" "${XY_TITLE[@]}"
sleep 1
inst_area_shot "$id" first_page-page0-back 0 40 600 280
e2e_shot "$id" first_page-after_agreement
e2e_check "a background click returns to the first page" \
  test "$(inst_pixel_diff first_page-page0 first_page-page0-back)" -lt 500

# Close before installing: the process ends with 0 and nothing is installed.
e2e_click "$id" "${XY_CLOSE[@]}"
rc=$(e2e_wait_exit 60) || { e2e_fail "installer ended after the close button"; e2e_finish; }
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_check "nothing written into the install folder" test ! -e "$target"
e2e_finish
