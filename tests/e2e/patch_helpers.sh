# Helpers for the patch end-to-end scripts (test_update_patch*.sh), on top of
# update_helpers.sh: the small release (LumoraSetupSmall.exe, built beside the
# tests from tests/e2e/make_small_release.py) and the patch installer made in
# the test by scripts/make-patch from version 1 to it.
PAT_SMALL=$E2E_BUILD/tests/LumoraSetupSmall.exe
PAT_EXE=$(dirname "$LUMORA_WINEPREFIX")/LumoraPatch.exe
PAT_REMOVED=$(cat "$E2E_BUILD/tests/update-small/removed.txt")

[ -f "$PAT_SMALL" ] || { echo "FAIL: $PAT_SMALL is missing (built with the tests)"; exit 1; }

# The tree a fresh install of the small release leaves, in $UPD_REF/small.
pat_reference() {
  rm -rf "$UPD_REF/small"
  mkdir -p "$UPD_REF/small"
  7z x -bd -bso0 -bsp0 -o"$UPD_REF/small" "$E2E_BUILD/tests/update-small/site.7z" &&
    7z x -bd -bso0 -bsp0 -aoa -o"$UPD_REF/small" "$E2E_BUILD/tests/update-small/client.7z"
}

# pat_make: the patch installer from version 1 to the small release.
pat_make() {
  "$E2E_REPO/scripts/make-patch" "$UPD_V1" "$PAT_SMALL" "$PAT_EXE"
}

# pat_log_has [-F] text: the install log holds the text (GBK on disk; -F: a
# fixed string, not a pattern).
pat_log_has() {
  local fixed=
  [ "$1" = -F ] && { fixed=-F; shift; }
  find "$(e2e_drive_c)/users" -name install_log.log -exec cat {} + 2>/dev/null | iconv -f GBK -t UTF-8 2>/dev/null |
    grep -q $fixed -- "$1"
}
pat_clear_log() {
  find "$(e2e_drive_c)/users" -name install_log.log -delete 2>/dev/null || true
}

# pat_registry file: the keys an update writes, exported as text.
pat_registry() {
  local key out=$1
  : >"$out"
  for key in 'HKCU\Software\Taldo' 'HKLM\Software\Taldo' \
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumora' 'HKCR\lumora' \
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Run'; do
    wine reg export "$key" "$out.part" /y >/dev/null 2>&1 || { echo "[$key absent]" >>"$out"; continue; }
    iconv -f UTF-16 -t UTF-8 "$out.part" | tr -d '\r' >>"$out"
  done
  rm -f "$out.part"
}

pat_reference || { echo "FAIL: unpacking the small release"; exit 1; }
