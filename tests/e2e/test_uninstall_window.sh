#!/usr/bin/env bash
# The uninstaller's window by clicks: closing it on the confirm page cancels
# (exit 1602, nothing removed; Esc likewise; at 192 DPI too, the window twice
# the size); 卸载 shows the progress page, then the finish page "卸载完成"
# whose 关闭 ends it with 0, and the install is gone. A screenshot of each
# page goes to out/; the texts are read as a screen reader reads them. The
# machine is then as it was before the install, as after the silent
# uninstall (test_uninstall_silent.sh).
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
. "$(dirname "$0")/uninstall_helpers.sh"
XY_UNINSTALL=(302 255)  # uninstallbtn on the confirm page, finishbtn on the finish page
inst_register_browser
target=$(inst_default_dir)
work=$(mktemp -d)
mkdir -p "$(e2e_drive_c)/users/$(id -un)/AppData/Local/Taldo/Lumora"
un_snapshot "$work/before"
un_install_through_window "$exe" || e2e_finish

# Started through exit_code.exe, whose output is the whole exit code.
start_uninstaller() {
  rm -f "$work/rc"
  ( "$E2E_REPO/scripts/wine-run" "$E2E_BUILD/tests/exit_code.exe" "$(inst_winpath "$target/bin/UnInstall.exe")" \
      2>/dev/null | tr -d '\r' >"$work/rc.part"; mv "$work/rc.part" "$work/rc" ) &
}
exited() { [ -s "$work/rc" ]; }
# What a screen reader sees: a shown control of that role and name.
shown() {  # role name
  "$E2E_REPO/scripts/wine-run" "$E2E_BUILD/tests/accessible_tree.exe" LumoraUnInstall 2>/dev/null | tr -d '\r' |
    awk -F'\t' -v role="$1" -v name="$2" '$1 == "child" && $3 == role && $6 == name && $4 !~ /invisible/ {f = 1} END {exit !f}'
}

start_uninstaller
id=$(e2e_find_window "卸载程序" 90) || { e2e_fail "the uninstaller's window appeared"; e2e_finish; }
sleep 2
e2e_shot "$id" uninstall_window-confirm
e2e_check "the confirm page asks 确定要卸载Lumora吗?" shown statictext '确定要卸载Lumora吗?'
e2e_check "and offers 卸载" shown pushbutton 卸载
e2e_click "$id" "${XY_CLOSE[@]}"
e2e_wait_for 30 exited
e2e_check "closing the confirm page cancels: exit 1602 (was $(cat "$work/rc" 2>/dev/null))" test "$(cat "$work/rc")" = 1602
e2e_check "and nothing was removed" inst_payload_installed "$target"

# Esc on the confirm page is the close button, as in the installer's window.
start_uninstaller
id=$(e2e_find_window "卸载程序" 90) || { e2e_fail "the uninstaller's window appeared again"; e2e_finish; }
sleep 2
xdotool windowfocus --sync "$id"
xdotool key Escape
e2e_wait_for 30 exited
e2e_check "Esc cancels too: exit 1602 (was $(cat "$work/rc" 2>/dev/null))" test "$(cat "$work/rc")" = 1602

# At twice the display scale the window is twice the size, its close button
# where the layout puts it.
e2e_set_dpi 192
start_uninstaller
id=$(e2e_find_window "卸载程序" 90) || { e2e_fail "the uninstaller's window appeared at 192 DPI"; e2e_finish; }
sleep 2
size=$(e2e_window_size "$id")
e2e_check "192 DPI: the window is 1200x760 (is $size)" \
  sh -c "w=\${0%x*} h=\${0#*x}; [ \$w -ge 1198 ] && [ \$w -le 1202 ] && [ \$h -ge 758 ] && [ \$h -le 762 ]" "$size"
e2e_shot "$id" uninstall_window-confirm-192dpi
e2e_click "$id" $((XY_CLOSE[0] * 2)) $((XY_CLOSE[1] * 2))
e2e_wait_for 30 exited
e2e_check "192 DPI: the close button cancels: exit 1602 (was $(cat "$work/rc" 2>/dev/null))" test "$(cat "$work/rc")" = 1602
e2e_set_dpi 96

start_uninstaller
id=$(e2e_find_window "卸载程序" 90) || { e2e_fail "the uninstaller's window appeared a fourth time"; e2e_finish; }
sleep 2
e2e_click "$id" "${XY_UNINSTALL[@]}"
e2e_shot "$id" uninstall_window-progress
e2e_check "卸载 leaves the confirm page" test "$(inst_pixel_diff uninstall_window-confirm uninstall_window-progress)" -gt 2000
e2e_wait_for 90 shown statictext 卸载完成 || e2e_fail "the finish page says 卸载完成"
sleep 1
e2e_shot "$id" uninstall_window-finish
e2e_check "the finish page differs from the progress page" \
  test "$(inst_pixel_diff uninstall_window-progress uninstall_window-finish)" -gt 2000
e2e_check "and offers 关闭" shown pushbutton 关闭
e2e_check "the window stays open on the finish page" sh -c "! [ -s '$work/rc' ]"
e2e_click "$id" "${XY_UNINSTALL[@]}"
e2e_wait_for 30 exited
e2e_check "关闭 on the finish page ends it with 0 (was $(cat "$work/rc" 2>/dev/null))" test "$(cat "$work/rc")" = 0
e2e_check "the install folder is gone" test ! -e "$target"
un_snapshot "$work/after"
un_check_as_before "$work/before" "$work/after"
rm -rf "$work"
e2e_finish
