#!/usr/bin/env bash
# The normal install once in a 64-bit prefix: the 32-bit installer offers and
# fills the 32-bit Program Files folder ("Program Files (x86)") and finishes
# as in a 32-bit prefix.
export WINEARCH=win64
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
inst_register_browser
target="$(e2e_drive_c)/Program Files (x86)/Taldo/Lumora"

e2e_start_app "$exe"
id=$(e2e_find_window "安装程序" 120) || { e2e_fail "window appeared"; e2e_finish; }
sleep 2
e2e_click "$id" "${XY_START[@]}"
e2e_wait_for 180 inst_finished || e2e_fail "the install finished (InstallDir written)"
sleep 2
e2e_shot "$id" install_win64-finish_page
e2e_check "InstallDir names Program Files (x86)" \
  sh -c "printf '%s' \"\$0\" | grep -q 'Program Files (x86)'" "$(e2e_reg_query 'HKCU\Software\Taldo\Lumora\lumo' /v InstallDir)"
e2e_check "files of both archives are in Program Files (x86)" inst_payload_installed "$target"
inst_click_until_exit "$id" "${XY_START[@]}" 5 || { e2e_fail "the finish page's button closed the installer"; e2e_finish; }
rc=$(e2e_wait_exit 30)
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_finish
