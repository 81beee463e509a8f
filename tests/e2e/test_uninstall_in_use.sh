#!/usr/bin/env bash
# An install already half removed (res\ deleted by hand, every key still
# there), with a program of it still running that is not the client (a
# game, which the termination rule leaves alone): bin\UnInstall.exe /S takes
# what is left, moves the running program's image aside into its working
# folder (Wine, as Windows, refuses to delete a running image) for deletion
# at restart, and exits 3010. After a restart (wineboot -r) the working
# folder is gone too. Only Windows shows a DLL loaded by another process
# held the same way.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
. "$(dirname "$0")/uninstall_helpers.sh"
inst_register_browser
target=$(inst_default_dir)
c=$(e2e_drive_c)
mkdir -p "$c/users/$(id -un)/AppData/Local/Taldo/Lumora"
un_install_through_window "$exe" || e2e_finish

rm -rf "$target/res"
( "$E2E_REPO/scripts/wine-run" "$(inst_winpath "$target/qipai/ddz/ddz.exe")" --wait >/dev/null 2>&1 ) &
game=$!
e2e_wait_for 30 sh -c "grep -q 'ddz.exe.*--wait' '$c/users/$(id -un)/AppData/Local/lumora-recorder.log' 2>/dev/null"

rc=$(un_run "$target/bin/UnInstall.exe" /S)
e2e_check "UnInstall.exe /S exited with 3010: a restart completes it (was $rc)" test "$rc" = 3010
e2e_check "the game still runs (not the client)" kill -0 "$game"
e2e_check "its image is out of the install folder" test ! -e "$target/qipai/ddz/ddz.exe"
e2e_check "the install folder is gone" test ! -e "$target"
aside=$(find "$c/windows/temp" -maxdepth 2 -path '*LumoraUnInstall-*' -name '*.old' | wc -l)
e2e_check "the running image waits in the working folder ($aside files)" test "$aside" -ge 1
e2e_check "the uninstall entry is gone" \
  sh -c "! wine reg query 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumora' >/dev/null 2>&1"
log=$(iconv -f GBK -t UTF-8 "$c/users/$(id -un)/AppData/Local/Taldo/Lumora/Log/uninstall_log.log" 2>/dev/null)
e2e_check "the log says the game's image goes at restart" \
  sh -c "printf '%s' \"\$0\" | grep -q 'ddz.exe: in use: moved aside, deleted at restart'" "$log"

wine taskkill /f /im ddz.exe >/dev/null 2>&1
e2e_wait_for 20 sh -c "! kill -0 $game 2>/dev/null"
wine wineboot -r >/dev/null 2>&1
copies() { find "$c/windows/temp" -maxdepth 1 -iname 'LumoraUnInstall-*' | wc -l; }
no_copies() { test "$(copies)" = 0; }
e2e_wait_for 30 no_copies
e2e_check "after a restart the working folder is gone ($(copies) left)" test "$(copies)" = 0
e2e_finish
