#!/usr/bin/env bash
# A failed install and a second attempt: a read-only file stands where the
# client archive needs a folder, so unpacking fails and the progress page shows
# "安装失败" with the close button enabled. The close button returns to the
# first page; with the file removed, the start button installs.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
inst_register_browser
target=$(inst_default_dir)

# The first folder of the client archive, blocked by a read-only file.
folder=$(7z l -slt -ba "$E2E_BUILD/resources/client.7z" |
  awk '/^Path = /{p=substr($0,8)} /^Folder = \+/{print p; exit}')
[ -n "$folder" ] || folder=$(7z l -slt -ba "$E2E_BUILD/resources/client.7z" | sed -n 's/^Path = //p' | head -1)
blocker="$target/${folder%%/*}"
mkdir -p "$target"
rm -rf "$blocker"
echo "in the way" >"$blocker"
chmod 444 "$blocker"

# The install log goes to <LocalAppData>\Taldo\Lumora\Log when its parent
# exists, as after an earlier installation.
mkdir -p "$(e2e_drive_c)/users/$(id -un)/AppData/Local/Taldo/Lumora"

e2e_start_app "$exe"
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared"; e2e_finish; }
sleep 2
inst_area_shot "$id" install_failure-page0 0 40 600 280
e2e_click "$id" "${XY_START[@]}"

failed() {
  find "$(e2e_drive_c)/users" -name install_log.log -exec cat {} + 2>/dev/null | iconv -f GBK -t UTF-8 2>/dev/null |
    grep -q '解压失败'
}
e2e_wait_for 180 failed || e2e_fail "the failure was logged"
sleep 2
e2e_shot "$id" install_failure-failed
# The failure text stays: past two periods of the creep timer (1.6 s), no
# percentage has been written over it (read as a screen reader reads it).
sleep 4
"$E2E_REPO/scripts/wine-run" "$E2E_BUILD/tests/accessible_tree.exe" 2>/dev/null | tr -d '\r' \
  >"$E2E_OUT/install_failure-tree.txt"
e2e_check "the progress page's text still reads 安装失败" \
  awk -F'\t' '$1 == "child" && $3 == "statictext" && $4 !~ /invisible/ && $6 == "安装失败" {found = 1}
    END {exit !found}' "$E2E_OUT/install_failure-tree.txt"

# The close button is enabled again: it leaves the progress page.
e2e_click "$id" "${XY_CLOSE[@]}"
sleep 1
inst_area_shot "$id" install_failure-back 0 40 600 280
e2e_shot "$id" install_failure-back_on_first_page
e2e_check "close returns to the first page" \
  test "$(inst_pixel_diff install_failure-page0 install_failure-back)" -lt 500
e2e_check "the installer is still running" test ! -s "$E2E_APP_RC"

# Second attempt with the cause cleared.
rm -f "$blocker"
e2e_click "$id" "${XY_START[@]}"
e2e_wait_for 180 inst_finished || e2e_fail "the second attempt finished (InstallDir written)"
sleep 2
e2e_shot "$id" install_failure-finish_page
e2e_check "files of both archives are in the install folder" inst_payload_installed "$target"
inst_click_until_exit "$id" "${XY_START[@]}" 5 || { e2e_fail "the finish page's button closed the installer"; e2e_finish; }
rc=$(e2e_wait_exit 30)
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_finish
