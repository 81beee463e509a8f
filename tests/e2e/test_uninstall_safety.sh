#!/usr/bin/env bash
# What the uninstaller must leave alone: a file of the user's own in bin\ and
# an installed file the user changed stay (and the folders holding them);
# victims outside the install folder named by planted record lines
# (..\..\victim.txt, C:\victim.txt) and reached through a link put in place
# of res\ stay byte-identical, although their sizes and checksums match the
# lines. A client running from bin\ is ended. The uninstaller refuses a
# folder without a record, a copy of itself in a drive root, and a folder
# reached through a link.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
. "$(dirname "$0")/uninstall_helpers.sh"
inst_register_browser
target=$(inst_default_dir)
c=$(e2e_drive_c)

# The uninstaller's log goes beside the installer's, under the folder the
# client makes for its user data.
mkdir -p "$c/users/$(id -un)/AppData/Local/Taldo/Lumora"
un_install_through_window "$exe" || e2e_finish
rec="$target/bin/install.rec"
e2e_check "the install wrote its record" grep -q '^LumoraInstallRecord' "$rec"

# The user's own file, a changed installed file.
printf 'mine\n' >"$target/bin/mine.txt"
printf 'changed by the user\n' >>"$target/bin/config/client.ini"

# Victims with the size and CRC-32 the planted lines give them.
printf 'victim one\n' >"$c/victim.txt"
printf 'victim two\n' >"$c/Program Files/victim.txt"
line() {  # relative-path file
  python3 -c 'import sys, zlib; d = open(sys.argv[2], "rb").read(); print("%s\t%d\t%08x" % (sys.argv[1], len(d), zlib.crc32(d)), end="\r\n")' "$1" "$2"
}
{ line '..\..\victim.txt' "$c/Program Files/victim.txt"; line 'C:\victim.txt' "$c/victim.txt"; } >>"$rec"

# res\ becomes a link to an outside folder holding the very files res\ had.
outside="$c/outside_res"
cp -a "$target/res" "$outside"
rm -rf "$target/res"
ln -s "$outside" "$target/res"
before_outside=$(cd "$outside" && find . -type f -exec md5sum {} + | sort)
victims_before=$(md5sum "$c/victim.txt" "$c/Program Files/victim.txt")

# A client running from bin\.
( "$E2E_REPO/scripts/wine-run" "$(inst_winpath "$target/bin/Lumora.exe")" --wait >/dev/null 2>&1 ) &
client=$!
e2e_wait_for 30 sh -c "grep -q -- '--wait' '$c/users/$(id -un)/AppData/Local/lumora-recorder.log' 2>/dev/null"

rc=$(un_run "$target/bin/UnInstall.exe" /S)
e2e_check "UnInstall.exe /S exited with 0 (was $rc)" test "$rc" = 0
e2e_wait_for 10 sh -c "! kill -0 $client 2>/dev/null"
e2e_check "the running client was ended" sh -c "! kill -0 $client 2>/dev/null"
e2e_check "the user's own file stays" test "$(cat "$target/bin/mine.txt")" = mine
e2e_check "the changed installed file stays" grep -q 'changed by the user' "$target/bin/config/client.ini"
e2e_check "unchanged installed files beside them are gone" test ! -e "$target/bin/Lumora.exe" -a ! -e "$target/bin/config/servers.ini"
e2e_check "the uninstaller's own file is gone" test ! -e "$target/bin/UnInstall.exe"
e2e_check "the victims named by planted lines are byte-identical" \
  test "$(md5sum "$c/victim.txt" "$c/Program Files/victim.txt")" = "$victims_before"
e2e_check "the folder behind the link is byte-identical" \
  test "$(cd "$outside" && find . -type f -exec md5sum {} + | sort)" = "$before_outside"
e2e_check "the link itself stays" test -L "$target/res"
log=$(iconv -f GBK -t UTF-8 "$c/users/$(id -un)/AppData/Local/Taldo/Lumora/Log/uninstall_log.log" 2>/dev/null)
e2e_check "the log names the planted lines as skipped" sh -c "printf '%s' \"\$0\" | grep -q 'record line .* skipped'" "$log"
e2e_check "the log names the kept folder" sh -c "printf '%s' \"\$0\" | grep -q 'still holds files'" "$log"
e2e_check "the uninstall entry is gone" \
  sh -c "! printf '%s' \"\$0\" | grep -q UninstallString" \
  "$(e2e_reg_query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumora')"

# Refusals: no record left in bin\ now; a copy in a drive root.
cp "$E2E_BUILD/UnInstall.exe" "$target/bin/UnInstall.exe"
rc=$(un_run "$target/bin/UnInstall.exe" /S)
e2e_check "a folder without a record is refused with 1603 (was $rc)" test "$rc" = 1603
e2e_check "and its files stay" test -e "$target/bin/mine.txt"
mkdir -p "$c/bin"
cp "$E2E_BUILD/UnInstall.exe" "$c/bin/UnInstall.exe"
printf 'LumoraInstallRecord\t1\r\n' >"$c/bin/install.rec"
rc=$(un_run "$c/bin/UnInstall.exe" /S)
e2e_check "a drive root is refused with 1603 (was $rc)" test "$rc" = 1603
e2e_check "and the record there stays" test -e "$c/bin/install.rec"
# A product folder reached through a link: refused, its files stay.
mkdir -p "$c/real/Lumora"
mv "$c/bin" "$c/real/Lumora/bin"
ln -s "$c/real" "$c/linked"
rc=$(un_run "$c/linked/Lumora/bin/UnInstall.exe" /S)
e2e_check "a folder reached through a link is refused with 1603 (was $rc)" test "$rc" = 1603
e2e_check "and the record behind the link stays" test -e "$c/real/Lumora/bin/install.rec"
e2e_finish
