#!/usr/bin/env bash
# A whole install from the keyboard alone (xdotool key presses, no mouse):
# Tab to 繁體中文 and tick it with Space, open the custom area with Enter,
# open the agreement and leave it with Esc, start with Enter, untick 开机启动
# on the finish page and press 开始体验 with Enter. The focus is followed
# through what a screen reader reads (tests/tools/accessible_tree.cpp).
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
inst_register_browser
target=$(inst_default_dir)
tree=$E2E_BUILD/tests/accessible_tree.exe

keys() { xdotool key --delay 120 "$@"; sleep 0.5; }
tree_lines() { "$E2E_REPO/scripts/wine-run" "$tree" 2>/dev/null | tr -d '\r'; }
focused() {  # the name of the control that has the focus
  tree_lines | awk -F'\t' '$1 == "focus" {f = $2} $1 == "child" {name[$2] = $6} END {print name[f]}'
}
shown() {  # shown role name: true when that control is on screen
  tree_lines | awk -F'\t' -v role="$1" -v name="$2" \
    '$1 == "child" && $3 == role && $6 == name && $4 !~ /invisible/ {found = 1} END {exit !found}'
}

e2e_start_app "$exe"
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared"; e2e_finish; }
sleep 2
xdotool windowfocus --sync "$id"  # keyboard focus, as the system gives a new window
inst_area_shot "$id" keyboard-page0 0 40 600 280

keys Tab Tab Tab Tab Tab
e2e_check "five Tabs reach 繁體中文 (focus on '$(focused)')" test "$(focused)" = "繁體中文"
keys space
keys Tab Return
e2e_wait_for 10 test "$(e2e_window_size "$id")" = 600x428
e2e_check "Enter on 自定义安装 opens the custom area (window $(e2e_window_size "$id"))" \
  test "$(e2e_window_size "$id")" = 600x428
e2e_shot "$id" keyboard-custom_area_focus_mark

keys shift+Tab shift+Tab Return
e2e_wait_for 10 test "$(e2e_window_size "$id")" = 600x380
sleep 1
inst_area_shot "$id" keyboard-page1 0 40 600 280
e2e_check "Enter on 安装许可协议 opens the agreement page" \
  test "$(inst_pixel_diff keyboard-page0 keyboard-page1)" -gt 2000
keys Escape
sleep 1
inst_area_shot "$id" keyboard-page0-back 0 40 600 280
e2e_check "Esc leaves the agreement page as the close button does" \
  test "$(inst_pixel_diff keyboard-page0 keyboard-page0-back)" -lt 500
e2e_check "the installer is still open" test ! -s "$E2E_APP_RC"

# Back to the start button and press it.
keys shift+Tab shift+Tab
e2e_check "the start button has the focus (focus on '$(focused)')" test "$(focused)" = "开始安装"
e2e_shot "$id" keyboard-start_focus_mark
keys Return
e2e_wait_for 180 inst_finished || e2e_fail "the install finished (InstallDir written)"
e2e_wait_for 30 shown pushbutton 开始体验 || e2e_fail "the finish page shows 开始体验"

# The finish page: untick 开机启动, then 开始体验.
e2e_check "开始体验 keeps the focus (focus on '$(focused)')" test "$(focused)" = "开始体验"
keys Tab space shift+Tab
e2e_shot "$id" keyboard-finish_page
keys Return
rc=$(e2e_wait_exit 60) || { e2e_fail "Enter on 开始体验 closed the installer"; e2e_finish; }
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_check "files of both archives are in the install folder" inst_payload_installed "$target"
e2e_wait_for 20 sh -c "find '$(e2e_drive_c)/users' -name lumora-recorder.log | grep -q ." || true
e2e_check "the client was started" sh -c "printf '%s' \"\$0\" | grep -qi 'bin.Lumora.exe'" "$(inst_recorder_log)"
e2e_check "繁體中文 ticked with Space: locale hant" \
  sh -c "printf '%s' \"\$0\" | grep -q 'locale.*hant'" "$(e2e_reg_query 'HKCU\Software\Taldo\Lumora\lumo' /v locale)"
e2e_check "开机启动 unticked with Space: no auto-start value" \
  sh -c "! printf '%s' \"\$0\" | grep -q lumo" \
  "$(e2e_reg_query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' /v lumo)"
e2e_finish
