#!/usr/bin/env bash
# A normal install clicked through: start, the progress page, the finish page
# with "开始体验", whose press starts the client and closes the installer.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
inst_register_browser
target=$(inst_default_dir)

e2e_start_app "$exe"
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared"; e2e_finish; }
sleep 2
inst_area_shot "$id" install_normal-page0 0 40 600 280
e2e_click "$id" "${XY_START[@]}"
sleep 1
e2e_shot "$id" install_normal-progress

# The install ends with the product key's InstallDir; the finish page follows.
e2e_wait_for 180 inst_finished || e2e_fail "the install finished (InstallDir written)"
sleep 2
e2e_shot "$id" install_normal-finish_page
e2e_check "files of both archives are in the install folder" inst_payload_installed "$target"

# "开始体验" sits where the start button was.
inst_click_until_exit "$id" "${XY_START[@]}" 5 || { e2e_fail "the finish page's button closed the installer"; e2e_finish; }
rc=$(e2e_wait_exit 30)
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_wait_for 20 sh -c "find '$(e2e_drive_c)/users' -name lumora-recorder.log | grep -q ." || true
e2e_check "the client was started" sh -c "printf '%s' \"\$0\" | grep -qi 'bin.Lumora.exe'" "$(inst_recorder_log)"
e2e_finish
