#!/usr/bin/env bash
# An installer file named "Lumora.exe" (like the client) survives its own start
# button: the start ends running clients ("vevara.exe") but not the installer
# itself, nor a program whose name holds "NQCHAT" in capitals, and installs.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
inst_register_browser
target=$(inst_default_dir)

downloads=$(e2e_drive_c)/dl
mkdir -p "$downloads"
cp "$exe" "$downloads/Lumora.exe"
cp "$E2E_RECORDER" "$downloads/vevara.exe"
cp "$E2E_RECORDER" "$downloads/NQCHAT.exe"

# Two programs that keep running until they are ended; $name.rc appears when one ends.
for name in vevara NQCHAT; do
  ( "$E2E_REPO/scripts/wine-run" "C:\\dl\\$name.exe" --wait >/dev/null 2>&1; echo $? >"$downloads/$name.rc" ) &
done
running() { inst_recorder_log | grep -q 'vevara.exe' && inst_recorder_log | grep -q 'NQCHAT.exe'; }
e2e_wait_for 60 running || e2e_fail "the two programs started"

e2e_start_app 'C:\dl\Lumora.exe'
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared"; e2e_finish; }
sleep 2
e2e_click "$id" "${XY_START[@]}"

e2e_wait_for 30 test -s "$downloads/vevara.rc" || true
e2e_check "vevara.exe was ended by the start button" test -s "$downloads/vevara.rc"
e2e_wait_for 180 inst_finished || e2e_fail "the install finished (InstallDir written)"
e2e_check "the installer named Lumora.exe is still running" test ! -s "$E2E_APP_RC"
e2e_check "files of both archives are in the install folder" inst_payload_installed "$target"
e2e_check "NQCHAT.exe (capitals) still runs" test ! -e "$downloads/NQCHAT.rc"

sleep 2
inst_click_until_exit "$id" "${XY_START[@]}" 5 || e2e_fail "the finish page's button closed the installer"
rc=$(e2e_wait_exit 30)
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_finish
