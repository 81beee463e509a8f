#!/usr/bin/env bash
# An install on drive D:, a folder on another file system than the prefix's
# C: (as another volume is on Windows): the uninstaller's working folder in
# C:\windows\temp is on another volume, so bin\UnInstall.exe /S cannot move
# its own running image aside there. It exits 0 all the same (its own image
# is not a file of the install left in use); everything else is gone at
# once, and after a restart (wineboot -r) nothing of the install is left on
# D:, the Taldo folder above it included.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
. "$(dirname "$0")/uninstall_helpers.sh"
inst_register_browser
c=$(e2e_drive_c)
d=$(mktemp -d /dev/shm/lumora-d.XXXXXX)
trap 'rm -rf "$d"; e2e_cleanup' EXIT
ln -sfn "$d" "$LUMORA_WINEPREFIX/dosdevices/d:"
if [ "$(stat -c %d "$d")" != "$(stat -c %d "$c")" ]; then
  echo "D: is on another file system than C:"
else
  echo "note: D: shares C:'s file system on this machine; the move aside is not refused here"
fi
mkdir -p "$c/users/$(id -un)/AppData/Local/Taldo/Lumora"  # so the logs are written
inst_set_install_dir 'D:\Taldo\Lumora'
target=$d/Taldo/Lumora

e2e_start_app "$exe" "/D="
rc=$(e2e_wait_exit 240) || e2e_fail "the install on D: ended"
e2e_check "the install on D: exited with 0 (was $rc)" test "$rc" = 0
e2e_check "the payload is on D:" inst_payload_installed "$target"
e2e_check "the uninstaller is in bin\\" test -f "$target/bin/UnInstall.exe"

rc=$(un_run "$target/bin/UnInstall.exe" /S)
e2e_check "UnInstall.exe /S exited with 0, no restart asked for (was $rc)" test "$rc" = 0
left=$(cd "$d" && find . -mindepth 1 | sort | tr '\n' ' ')
e2e_check "only the running uninstaller's image and its folders are left ($left)" \
  test "$left" = "./Taldo ./Taldo/Lumora ./Taldo/Lumora/bin ./Taldo/Lumora/bin/UnInstall.exe "
log=$(iconv -f GBK -t UTF-8 "$c/users/$(id -un)/AppData/Local/Taldo/Lumora/Log/uninstall_log.log" 2>/dev/null)
e2e_check "the log's summary counts nothing at restart" \
  sh -c "printf '%s' \"\$0\" | grep -q '0 at restart, 0 failed; exit 0'" "$log"
e2e_check "the log does not say the install folder still holds files" \
  sh -c "! printf '%s' \"\$0\" | grep -q 'still holds files'" "$log"

wine wineboot -r >/dev/null 2>&1
e2e_wait_for 30 test ! -e "$d/Taldo"
e2e_check "after a restart nothing is left on D: ($(ls -A "$d" | tr '\n' ' '))" test -z "$(ls -A "$d")"
e2e_finish
