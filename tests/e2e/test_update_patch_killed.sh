#!/usr/bin/env bash
# A patch installer ended outright (the process killed) at several moments of
# its apply: every file under its own name is whole, version 1 or version 2,
# and the next run of the same patch settles the folder (the unfinished run
# rolled back by the recovery, then the patch applied): exit 0, exactly
# version 2, no work folder. The patch goes from version 1 to version 2 of
# the update tests (every client file changed, 1,500 files added), long
# enough to be killed in the middle.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
. "$(dirname "$0")/update_helpers.sh"

patch_exe=$(dirname "$LUMORA_WINEPREFIX")/LumoraPatchV2.exe
"$E2E_REPO/scripts/make-patch" "$UPD_V1" "$UPD_V2" "$patch_exe" || { e2e_fail "make-patch"; e2e_finish; }
upd_install_version_one || { e2e_fail "version 1 installed"; e2e_finish; }

files=$(upd_changed_files)
echo "the patch writes $files files"
upd_killed_then_settled "$patch_exe" "$files"
e2e_finish
