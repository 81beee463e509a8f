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

# Files the patch writes (journal lines: about one per file and new folder).
files=$(python3 - "$UPD_REF" <<'PY'
import filecmp, os, sys
ref = sys.argv[1]
n = 0
for folder, _, names in os.walk(os.path.join(ref, "v2")):
    for name in names:
        new = os.path.join(folder, name)
        old = os.path.join(ref, "v1", os.path.relpath(new, os.path.join(ref, "v2")))
        n += not (os.path.exists(old) and filecmp.cmp(old, new, shallow=False))
print(n)
PY
)
echo "the patch writes $files files"

kill_at_line() {  # pid lines
  python3 - "$UPD_WORK/journal" "$1" "$2" <<'PY'
import os, signal, sys, time
journal, pid, wanted = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
deadline = time.time() + 240
while time.time() < deadline:
    try:
        with open(journal, "rb") as f:
            lines = f.read().count(b"\n")
    except OSError:
        lines = 0
    if lines >= wanted:
        os.kill(pid, signal.SIGKILL)
        print(lines)
        sys.exit(0)
    try:
        os.kill(pid, 0)
    except OSError:
        print("ended")
        sys.exit(1)
    time.sleep(0.002)
print("timeout")
sys.exit(1)
PY
}

for moment in 2 $((files / 2)) $((files - 2)); do
  echo "--- killed at journal line $moment of about $((files + 2))"
  upd_back_to_version_one
  e2e_start_app "$patch_exe" "/D=$UPD_DIR_WIN"
  pid=$(upd_installer_pid) || { e2e_fail "installer process found"; continue; }
  killed=$(kill_at_line "$pid" "$moment")
  e2e_wait_exit 60 >/dev/null || e2e_fail "the killed installer ended"
  e2e_check "killed mid-apply (journal at line $killed, work folder left)" test -d "$UPD_WORK"
  e2e_check "every file is whole: version 1 or version 2" upd_files_whole
  rc=$(upd_run "$patch_exe" 240) || { e2e_fail "the next run ended"; continue; }
  e2e_check "the next run: exit code 0 (was $rc)" test "$rc" = 0
  e2e_check "the next run leaves exactly version 2, no work folder" upd_tree_is v2
done
e2e_finish
