#!/usr/bin/env bash
# A patch installer made by scripts/make-patch from version 1 to a small
# release (a tenth of the client files edited, one added, one removed, the
# site package changed), run over an installed version 1 with "/D=": exit 0,
# the install folder byte for byte a fresh install of the small release (the
# removed file gone, no work folder), the registry and the install records
# (install.rec in bin\ and each site folder) as a full update of the small
# release leaves them. The same patch over a version 1 with one byte of a
# patched file flipped, started without "/D=" (a patch installer is always an
# update): "更新失败", one log line naming that file, exit 1, and every file
# as it was.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
. "$(dirname "$0")/update_helpers.sh"
. "$(dirname "$0")/patch_helpers.sh"

pat_make || { e2e_fail "make-patch made the patch installer"; e2e_finish; }
# The installer program is the same in both: the payloads are compared.
payload=$(($(stat -c %s "$E2E_BUILD/tests/update-small/client.7z") + $(stat -c %s "$E2E_BUILD/tests/update-small/site.7z")))
patch=$(python3 "$E2E_REPO/scripts/peinfo.py" resources "$PAT_EXE" | awk '$1 == "INSTALLSOFT" && $2 == 145 {print $5}')
echo "patch resource ${patch:-?} bytes, the full installer's two archives $payload bytes"
e2e_check "the patch is smaller than a tenth of the archives it replaces" test $((${patch:-$payload} * 10)) -lt "$payload"
e2e_check "the patch installer carries no archive" test "$(python3 "$E2E_REPO/scripts/peinfo.py" resources "$PAT_EXE" |
  awk '$1 == "INSTALLSOFT" && ($2 == 140 || $2 == 143)' | wc -l)" = 0

# The registry after a full update to the small release: the reference.
upd_install_version_one || { e2e_fail "version 1 installed"; e2e_finish; }
rc=$(upd_run "$PAT_SMALL" 240) || { e2e_fail "full update ended"; e2e_finish; }
e2e_check "full update: exit code 0 (was $rc)" test "$rc" = 0
pat_registry "$UPD_REF/registry-full.txt"
records() {  # every install.rec, its lines sorted (a patch lists in its own order)
  (cd "$UPD_DIR" && find . -name install.rec | sort | while IFS= read -r r; do echo "== $r"; sort "$r"; done)
}
records >"$UPD_REF/records-full.txt"

upd_back_to_version_one
rc=$(upd_run "$PAT_EXE" 240) || { e2e_fail "the patch installer ended"; e2e_finish; }
e2e_check "patch: exit code 0 (was $rc)" test "$rc" = 0
e2e_check "exactly the small release is installed, no work folder" upd_tree_is small
e2e_check "the removed file is gone ($PAT_REMOVED)" test ! -e "$UPD_DIR/$PAT_REMOVED"
e2e_check "the log says what was applied" pat_log_has "PatchApply: 已从 2.7.9.8 更新到 2.7.9.8"
pat_registry "$UPD_REF/registry-patch.txt"
e2e_check "the registry is as after the full update" diff "$UPD_REF/registry-full.txt" "$UPD_REF/registry-patch.txt"
records >"$UPD_REF/records-patch.txt"
e2e_check "the install records list what the full update's list" \
  diff "$UPD_REF/records-full.txt" "$UPD_REF/records-patch.txt"

# One byte of a file the patch rebuilds, flipped.
upd_back_to_version_one
changed=$(cd "$UPD_REF/v1" && find . -type f -name '*.xml' | sed 's|^\./||' | sort | while IFS= read -r p; do
  [ -f "$UPD_REF/small/$p" ] && ! cmp -s "$UPD_REF/v1/$p" "$UPD_REF/small/$p" && echo "$p"; done | head -1)
[ -n "$changed" ] || { e2e_fail "the patch changes an XML file"; e2e_finish; }
echo "flipped: $changed"
python3 - "$UPD_DIR/$changed" <<'PY'
import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(10)
    b = f.read(1)
    f.seek(10)
    f.write(bytes([b[0] ^ 0x20]))
PY
rm -rf "$UPD_REF/spoiled"
cp -a "$UPD_DIR" "$UPD_REF/spoiled"
pat_clear_log
e2e_start_app "$PAT_EXE"
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared"; e2e_finish; }
e2e_wait_for 120 pat_log_has "PatchCheck" || e2e_fail "the check's failure was logged"
sleep 1
e2e_shot "$id" update_patch-mismatch
winpath=${changed//\//\\}
e2e_check "one log line names the flipped file" pat_log_has -F "不符, 未作任何更改: $winpath (content differs)---"
e2e_check "only one PatchCheck line" test "$(find "$(e2e_drive_c)/users" -name install_log.log -exec cat {} + |
  iconv -f GBK -t UTF-8 | grep -c PatchCheck)" = 1
# What a screen reader reads of the window (tests/tools/accessible_tree.cpp).
"$E2E_REPO/scripts/wine-run" "$E2E_BUILD/tests/accessible_tree.exe" 2>/dev/null | tr -d '\r' \
  >"$E2E_OUT/update_patch-mismatch.txt"
e2e_check "the window says 更新失败" grep -q "更新失败" "$E2E_OUT/update_patch-mismatch.txt"
inst_click_until_exit "$id" "${XY_CLOSE[@]}" 5 || e2e_fail "the close button ended the installer"
rc=$(e2e_wait_exit 30)
e2e_check "mismatch: exit code 1 (was $rc)" test "$rc" = 1
e2e_check "every file is as it was before the patch ran" diff -r "$UPD_REF/spoiled" "$UPD_DIR"
e2e_finish
