#!/usr/bin/env bash
# Patch installers with a spoiled patch resource (tests/e2e/spoil_patch.py),
# each over an installed version 1 with "/D=": every file stays as it was,
# "更新失败" is shown, the log says why, and the exit code tells the updater
# whether anything had begun: a damaged patch or an unknown format version is
# refused before any change (1); a rebuilt file that does not match its new
# SHA-256 is found before the commit and everything is rolled back (2).
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
. "$(dirname "$0")/update_helpers.sh"
. "$(dirname "$0")/patch_helpers.sh"

pat_make || { e2e_fail "make-patch made the patch installer"; e2e_finish; }
upd_install_version_one || { e2e_fail "version 1 installed"; e2e_finish; }

# spoiling, exit code, log text (fixed string)
cases=(
  "damaged|1|PatchLoad: 补丁无效, 未作任何更改: patch checksum mismatch (damaged)"
  "version|1|PatchLoad: 补丁无效, 未作任何更改: unknown patch format version 2"
  "new-sha|2|(rebuilt file does not match its SHA-256)"
)
for case in "${cases[@]}"; do
  IFS='|' read -r how code text <<<"$case"
  echo "--- $how"
  upd_back_to_version_one
  pat_clear_log
  spoiled=$(dirname "$LUMORA_WINEPREFIX")/LumoraPatch-$how.exe
  entry=$(python3 "$(dirname "$0")/spoil_patch.py" "$PAT_EXE" "$spoiled" "$how") ||
    { e2e_fail "spoiling ($how)"; continue; }
  e2e_start_app "$spoiled" "/D=$UPD_DIR_WIN"
  id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared ($how)"; continue; }
  e2e_wait_for 120 pat_log_has "Patch[LA][a-z]*: " || e2e_fail "the refusal was logged ($how)"
  sleep 1
  e2e_shot "$id" "update_patch_refused-$how"
  e2e_check "$how: the log says why" pat_log_has -F "$text"
  [ -n "$entry" ] && e2e_check "$how: the log names the file ($entry)" pat_log_has -F "已还原: ${entry//\//\\}"
  "$E2E_REPO/scripts/wine-run" "$E2E_BUILD/tests/accessible_tree.exe" 2>/dev/null | tr -d '\r' \
    >"$E2E_OUT/update_patch_refused-$how.txt"
  e2e_check "$how: the window says 更新失败" grep -q "更新失败" "$E2E_OUT/update_patch_refused-$how.txt"
  inst_click_until_exit "$id" "${XY_CLOSE[@]}" 5 || e2e_fail "the close button ended the installer ($how)"
  rc=$(e2e_wait_exit 30)
  e2e_check "$how: exit code $code (was $rc)" test "$rc" = "$code"
  e2e_check "$how: every file is version 1's, no work folder" upd_tree_is v1
done
e2e_finish
