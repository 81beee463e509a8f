#!/usr/bin/env bash
# An update that is ended outright (the process killed, as by a crash, the
# task manager or a lost session) at several moments of its unpack: every
# file under its own name is whole, version 1 or version 2, and the next run
# rolls the unfinished one back before it unpacks, leaving exactly version 2
# and no work folder.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
. "$(dirname "$0")/update_helpers.sh"

upd_install_version_one || { e2e_fail "version 1 installed"; e2e_finish; }

# Journal lines: the first line, one per file written and new folder, the
# commit. The files the update writes are those version 2 changes or adds (a
# file that already holds version 2's bytes is left in place).
files=0
while IFS= read -r -d '' file; do
  cmp -s "$file" "$UPD_REF/v1/${file#"$UPD_REF/v2/"}" || files=$((files + 1))
done < <(find "$UPD_REF/v2" -type f -print0)

# Kills the installer once its journal has $2 lines (or reports that it ended first).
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
  e2e_start_app "$UPD_V2" "/D=$UPD_DIR_WIN"
  pid=$(upd_installer_pid) || { e2e_fail "installer process found"; continue; }
  killed=$(kill_at_line "$pid" "$moment")
  e2e_wait_exit 60 >/dev/null || e2e_fail "the killed installer ended"
  e2e_check "killed mid-unpack (journal at line $killed, work folder left)" test -d "$UPD_WORK"
  e2e_check "every file is whole: version 1 or version 2" upd_files_whole
  # Wine's own processes of the killed session may linger; the next run is a
  # new process in the same prefix, as after a reboot on Windows.
  rc=$(upd_run "$UPD_V2" 240) || { e2e_fail "the next run ended"; continue; }
  e2e_check "the next run: exit code 0 (was $rc)" test "$rc" = 0
  e2e_check "the next run leaves exactly version 2, no work folder" upd_tree_is v2
done
e2e_finish
