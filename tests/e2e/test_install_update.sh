#!/usr/bin/env bash
# An update run ("/D=") needs no input: it installs over the previous folder,
# starts the client and ends by itself with exit code 0.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
inst_register_browser
previous='C:\Apps\Lumora'
inst_set_install_dir "$previous"
target=$(e2e_drive_c)/Apps/Lumora

e2e_start_app "$exe" "/D=$previous"
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared"; e2e_finish; }
sleep 0.3
inst_shot "$id" install_update-running
rc=$(e2e_wait_exit 240) || { e2e_fail "the update ended by itself"; e2e_finish; }
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_check "files of both archives are in the previous folder" inst_payload_installed "$target"
e2e_wait_for 20 sh -c "find '$(e2e_drive_c)/users' -name lumora-recorder.log | grep -q ." || true
log=$(inst_recorder_log)
e2e_check "the client was started" sh -c "printf '%s' \"\$0\" | grep -qi 'Apps.Lumora.bin.Lumora.exe'" "$log"
e2e_finish
