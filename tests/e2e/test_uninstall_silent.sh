#!/usr/bin/env bash
# The machine as it was: a snapshot of HKLM\Software, HKCU\Software, HKCR and
# drive C: (without the Windows folder and the temporary folders) before an
# install clicked through with auto-start ticked and the finish options
# taken, and again within 10 s of `bin\UnInstall.exe /S` ending with 0. The
# two must be equal but for the keep-list (uninstall_helpers.sh); the working copy of the
# uninstaller and its folder go at the latest at the next restart.
# Only Windows shows: the entry gone from the program list (here: its key),
# the refusal to delete a running image or a loaded DLL of another process
# (Wine refuses the image too: test_uninstall_in_use.sh), the restart-time
# deletion by the session manager (here wineboot -r), and the folders'
# access control (Wine stores no descriptor).
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
. "$(dirname "$0")/uninstall_helpers.sh"
inst_register_browser
target=$(inst_default_dir)
work=$(mktemp -d)

# The client makes its folder under the user's local application data when
# it first runs; the uninstaller's log goes there, beside the installer's.
mkdir -p "$(e2e_drive_c)/users/$(id -un)/AppData/Local/Taldo/Lumora"
un_snapshot "$work/before"
un_install_through_window "$exe" || e2e_finish
e2e_check "files of both archives are in the install folder" inst_payload_installed "$target"
e2e_check "the auto-start value was written" \
  sh -c "printf '%s' \"\$0\" | grep -q lumo" \
  "$(e2e_reg_query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' /v lumo)"
un_snapshot "$work/installed"

rc=$(un_run "$target/bin/UnInstall.exe" /S)
e2e_check "UnInstall.exe /S exited with 0 (was $rc)" test "$rc" = 0
un_snapshot "$work/after"

un_check_as_before "$work/before" "$work/after"
installed=$(un_snapshot_diff "$work/before" "$work/installed" "$UN_KEEP" | wc -l)
e2e_check "the install itself had changed the machine ($installed lines)" test "$installed" -gt 100
e2e_check "the uninstall log was written, tagged UnInstall" \
  grep -q -- '---UnInstall: ' "$(e2e_drive_c)/users/$(id -un)/AppData/Local/Taldo/Lumora/Log/uninstall_log.log"
# The working copy's folder holds the installed UnInstall.exe, moved there
# while it still ran (Wine, as Windows, refuses to delete a running image);
# both go at the next restart, which wineboot -r carries out here.
copies() { find "$(e2e_drive_c)/windows/temp" -maxdepth 1 -iname 'LumoraUnInstall-*' | wc -l; }
e2e_check "bin\\ is gone, the uninstaller's own file with it" test ! -e "$target/bin"
wine wineboot -r >/dev/null 2>&1
no_copies() { test "$(copies)" = 0; }
e2e_wait_for 30 no_copies
e2e_check "the working copy's folder is gone after a restart ($(copies) left)" test "$(copies)" = 0
rm -rf "$work"
e2e_finish
