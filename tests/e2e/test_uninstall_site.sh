#!/usr/bin/env bash
# A site's uninstaller removes that site only: its files and folder, its
# shortcuts, its uninstall entry and its site key; the client and the other
# sites stay. With the client's files then deleted by hand (its uninstaller,
# its record and every key left), the client's uninstaller removes the rest,
# the install folder included. (The site is installed unattended by a copy
# of the installer named for the site, as a partner's download is.)
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
. "$(dirname "$0")/uninstall_helpers.sh"
inst_register_browser
c=$(e2e_drive_c)
dir="$c/Apps/Lumora"
mkdir -p "$c/dl"
cp "$exe" "$c/dl/mifa_7_42.exe"
inst_set_install_dir 'C:\Apps\Lumora'
e2e_start_app 'C:\dl\mifa_7_42.exe' '/D=C:\Apps\Lumora'
rc=$(e2e_wait_exit 240) || { e2e_fail "the site's installer ended by itself"; e2e_finish; }
e2e_check "the site's install exited with 0 (was $rc)" test "$rc" = 0

site_key='HKCU\Software\Taldo\nqchat\mifa'
site_entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\mifa'
client_entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumora'
has() { wine reg query "$1" >/dev/null 2>&1; }
hasnt() { ! has "$1"; }
desktop="$c/users/$(id -un)/Desktop"
programs="$c/ProgramData/Microsoft/Windows/Start Menu/Programs"
name='蜜发交友'
e2e_check "installed: the site key" has "$site_key"
e2e_check "installed: the site's uninstall entry" has "$site_entry"
e2e_check "installed: the site's desktop shortcut" test -e "$desktop/$name.lnk"
e2e_check "installed: the site's Programs folder" test -e "$programs/$name/卸载.lnk"
e2e_check "installed: the site's record" grep -q '^mifa\\app.xml' "$dir/mifa/install.rec"

rc=$(un_run "$dir/mifa/UnInstall.exe" /S)
e2e_check "mifa\\UnInstall.exe /S exited with 0 (was $rc)" test "$rc" = 0
e2e_check "the site folder is gone" test ! -e "$dir/mifa"
e2e_check "the site key is gone" hasnt "$site_key"
e2e_check "the site's uninstall entry is gone" hasnt "$site_entry"
e2e_check "the site's desktop shortcut is gone" test ! -e "$desktop/$name.lnk"
e2e_check "the site's Programs folder is gone" test ! -e "$programs/$name"
e2e_check "the client stays" test -e "$dir/bin/Lumora.exe" -a -e "$dir/bin/UnInstall.exe"
e2e_check "the other sites stay" test -e "$dir/qenv52/app.xml" -a -e "$dir/sites/mifa/app.ico"
e2e_check "the client's uninstall entry stays" has "$client_entry"
e2e_check "the client's desktop shortcut stays" test -e "$desktop/Lumora.lnk"
e2e_check "the product key stays" has 'HKCU\Software\Taldo\Lumora\lumo'

# Half removed by hand: the files gone but the uninstaller and its record,
# every key and shortcut still there. The client's uninstaller removes the rest.
find "$dir" -mindepth 1 -maxdepth 1 ! -name bin -exec rm -rf {} +
find "$dir/bin" -mindepth 1 ! -name UnInstall.exe ! -name install.rec -exec rm -rf {} +
rc=$(un_run "$dir/bin/UnInstall.exe" /S)
e2e_check "bin\\UnInstall.exe /S on the half-removed install exited with 0 (was $rc)" test "$rc" = 0
e2e_check "the install folder is gone" test ! -e "$dir"
e2e_check "the folder above it stays (not the product's)" test -d "$c/Apps"
e2e_check "the client's uninstall entry is gone" hasnt "$client_entry"
e2e_check "the client's desktop shortcut is gone" test ! -e "$desktop/Lumora.lnk"
e2e_check "the product keys are gone" hasnt 'HKCU\Software\Taldo\Lumora'
e2e_finish
