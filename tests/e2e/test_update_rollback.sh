#!/usr/bin/env bash
# An update over a working client is all or nothing. Version 1 is installed;
# version 2 (every client file changed, files added) fails part-way because a
# folder of the user's stands where one of its last new files must go: every
# file is version 1's again, byte for byte, nothing new is left, the window
# says "更新失败" and its close button ends the process with 0. With the folder
# gone, the same update leaves exactly version 2 and no work folder.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
. "$(dirname "$0")/update_helpers.sh"

upd_install_version_one || { e2e_fail "version 1 installed"; e2e_finish; }

# Version 2's last new file of the client archive (late in the unpack).
late=$(7z l -slt -ba "$E2E_BUILD/tests/update-v2/client.7z" | sed -n 's/^Path = //p' |
  while IFS= read -r p; do [ -e "$UPD_REF/v1/$p" ] || echo "$p"; done | tail -1)
[ -n "$late" ] || { e2e_fail "version 2 adds files"; e2e_finish; }
echo "blocked: $late"
# The highest level of that path the user's folder adds.
blocker_top=$UPD_DIR/$late
while [ ! -e "$(dirname "$blocker_top")" ]; do blocker_top=$(dirname "$blocker_top"); done
mkdir -p "$UPD_DIR/$late"

log_has() {
  find "$(e2e_drive_c)/users" -name install_log.log -exec cat {} + 2>/dev/null | iconv -f GBK -t UTF-8 2>/dev/null |
    grep -q "$1"
}
e2e_start_app "$UPD_V2" "/D=$UPD_DIR_WIN"
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared"; e2e_finish; }
e2e_wait_for 180 log_has 'nqInstall: 解压失败' || e2e_fail "the failure was logged"
sleep 1
e2e_shot "$id" update_rollback-failed
e2e_check "the failure is the blocked file" log_has "OutFile_OpenW error, filename : .*notes.txt ,last error:5"
e2e_check "the installer is still running, showing the failure" test ! -s "$E2E_APP_RC"
e2e_check "the blocking folder is still there" test -d "$UPD_DIR/$late"
rm -rf "$blocker_top"
e2e_check "every file is version 1 again, nothing new is left" upd_tree_is v1

inst_click_until_exit "$id" "${XY_CLOSE[@]}" 5 || e2e_fail "the close button ended the installer"
rc=$(e2e_wait_exit 30)
e2e_check "after the failure: exit code 0 (was $rc)" test "$rc" = 0

rc=$(upd_run "$UPD_V2" 240) || { e2e_fail "version 2 ended"; e2e_finish; }
e2e_check "version 2: exit code 0 (was $rc)" test "$rc" = 0
e2e_check "exactly version 2 is installed, no work folder" upd_tree_is v2
e2e_finish
