#!/usr/bin/env bash
# An installer file named "Lumora.exe" (like the client) survives its own start
# button: the start ends the client running from the install folder
# ("bin\vevara.exe", whose file the install then replaces) but not the
# installer itself, nor a program in that folder whose name holds "NQCHAT" in
# capitals, nor a "vevara.exe" beside the installer, outside that folder.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
inst_register_browser
target=$(inst_default_dir)

downloads=$(e2e_drive_c)/dl
mkdir -p "$downloads" "$target/bin"
cp "$exe" "$downloads/Lumora.exe"
cp "$E2E_RECORDER" "$target/bin/vevara.exe"
cp "$E2E_RECORDER" "$target/NQCHAT.exe"
cp "$E2E_RECORDER" "$downloads/vevara.exe"

# Programs that keep running until they are ended; <name>.rc appears when one ends.
programs=('C:\Program Files\Taldo\Lumora\bin\vevara.exe' 'C:\Program Files\Taldo\Lumora\NQCHAT.exe'
  'C:\dl\vevara.exe')
names=(installed_vevara installed_NQCHAT downloaded_vevara)
for i in 0 1 2; do
  ( "$E2E_REPO/scripts/wine-run" "${programs[$i]}" --wait >/dev/null 2>&1; echo $? >"$downloads/${names[$i]}.rc" ) &
done
running() { [ "$(inst_recorder_log | grep -c -e 'vevara.exe' -e 'NQCHAT.exe')" = 3 ]; }
e2e_wait_for 60 running || e2e_fail "the three programs started"

e2e_start_app 'C:\dl\Lumora.exe'
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared"; e2e_finish; }
sleep 2
e2e_click "$id" "${XY_START[@]}"

e2e_wait_for 30 test -s "$downloads/installed_vevara.rc" || true
e2e_check "bin\\vevara.exe in the install folder was ended by the start button" \
  test -s "$downloads/installed_vevara.rc"
e2e_wait_for 180 inst_finished || e2e_fail "the install finished (InstallDir written)"
e2e_check "the installer named Lumora.exe is still running" test ! -s "$E2E_APP_RC"
e2e_check "files of both archives are in the install folder" inst_payload_installed "$target"
e2e_check "the installed bin\\vevara.exe was replaced by the payload's" \
  cmp -s "$target/bin/vevara.exe" <(7z e -so "$E2E_BUILD/resources/client.7z" bin/vevara.exe)
e2e_check "NQCHAT.exe (capitals) still runs" test ! -e "$downloads/installed_NQCHAT.rc"
e2e_check "vevara.exe outside the install folder still runs" test ! -e "$downloads/downloaded_vevara.rc"

sleep 2
inst_click_until_exit "$id" "${XY_START[@]}" 5 || e2e_fail "the finish page's button closed the installer"
rc=$(e2e_wait_exit 30)
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_finish
