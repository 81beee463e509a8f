# Helpers for the update end-to-end scripts (test_update_*.sh), on top of
# lib.sh and install_helpers.sh: version 1 is the installer under test,
# version 2 the same program with the payload made by make_update_payload.py
# (built beside the tests as LumoraSetupV2.exe). Source after install_helpers.sh.
UPD_V1=$exe
UPD_V2=$E2E_BUILD/tests/LumoraSetupV2.exe
UPD_DIR_WIN='C:\Apps\Lumora'
UPD_DIR=$(e2e_drive_c)/Apps/Lumora
UPD_WORK=$UPD_DIR/~LumoraSetup.work
UPD_REF=$(dirname "$LUMORA_WINEPREFIX")/reference

[ -f "$UPD_V2" ] || { echo "FAIL: $UPD_V2 is missing (built with the tests)"; exit 1; }

# upd_references: the trees each version installs, unpacked by 7z into
# $UPD_REF/v1 and $UPD_REF/v2 (site package first, then the client).
upd_references() {
  local v
  for v in v1 v2; do
    local from=$E2E_BUILD/resources
    [ $v = v2 ] && from=$E2E_BUILD/tests/update-v2
    rm -rf "$UPD_REF/$v"
    mkdir -p "$UPD_REF/$v"
    7z x -bd -bso0 -bsp0 -o"$UPD_REF/$v" "$from/site.7z" &&
      7z x -bd -bso0 -bsp0 -aoa -o"$UPD_REF/$v" "$from/client.7z" || return 1
  done
}

# upd_tree_is v1|v2 [extra find arguments]: the install folder holds exactly
# that version (every name and every byte; no work folder, no partial file),
# and the install's records (install.rec in bin\ and in each site folder) list
# exactly that version's files.
upd_tree_is() {
  diff -r -x install.rec "$UPD_REF/$1" "$UPD_DIR" >"$UPD_REF/diff.txt" 2>&1 || {
    head -5 "$UPD_REF/diff.txt"
    return 1
  }
  upd_record_lists "$UPD_REF/$1"
}

# upd_record_lists reference: bin\install.rec names every file of the
# reference tree, with its size and CRC-32, and nothing else.
upd_record_lists() {
  python3 - "$1" "$UPD_DIR/bin/install.rec" <<'PY'
import os, sys, zlib
reference, record = sys.argv[1:3]
want = {}
for folder, _, files in os.walk(reference):
    for name in files:
        path = os.path.join(folder, name)
        data = open(path, "rb").read()
        want[os.path.relpath(path, reference).replace(os.sep, "\\")] = "%d\t%08x" % (len(data), zlib.crc32(data))
lines = open(record, encoding="utf-8").read().splitlines()
got = {l.split("\t", 1)[0]: l.split("\t", 1)[1] for l in lines[1:] if not l.endswith("\tfolder")}
if lines[:1] != ["LumoraInstallRecord\t1"] or got != want:
    print("record differs: missing %s, extra %s" % (sorted(set(want) - set(got))[:3], sorted(set(got) - set(want))[:3]))
    print("changed: %s" % [k for k in want if k in got and got[k] != want[k]][:3])
    sys.exit(1)
PY
}

# upd_files_whole: every file in the install folder outside the work folder
# has the bytes of version 1 or of version 2 (a run was ended: the work folder
# may be there, and version 2's new files may be missing).
upd_files_whole() {
  local file relative bad=0
  while IFS= read -r -d '' file; do
    relative=${file#"$UPD_DIR"/}
    case $relative in ~LumoraSetup.work/* | install.rec | */install.rec) continue ;; esac
    cmp -s "$file" "$UPD_REF/v1/$relative" || cmp -s "$file" "$UPD_REF/v2/$relative" || {
      echo "not whole: $relative"
      bad=1
    }
  done < <(find "$UPD_DIR" -type f -print0)
  return $bad
}

UPD_SAVED=$(dirname "$LUMORA_WINEPREFIX")/v1-installed

# upd_install_version_one: installs version 1 (checked to be exactly that) and
# keeps a copy of the folder for upd_back_to_version_one; false when the
# install did not end.
upd_install_version_one() {
  local rc
  rc=$(upd_run "$UPD_V1" 240) || return 1
  e2e_check "version 1: exit code 0 (was $rc)" test "$rc" = 0
  e2e_check "version 1 is installed exactly" upd_tree_is v1
  rm -rf "$UPD_SAVED"
  cp -a "$UPD_DIR" "$UPD_SAVED"
}
upd_back_to_version_one() {
  rm -rf "$UPD_DIR"
  cp -a "$UPD_SAVED" "$UPD_DIR"
}

# upd_run exe seconds: an unattended update ("/D=") to its end; prints the
# exit code. (The started job must not hold the output of a $(upd_run ...),
# or a window that stays open would keep the caller waiting past the limit.)
upd_run() {
  e2e_start_app "$1" "/D=$UPD_DIR_WIN" >/dev/null
  e2e_wait_exit "$2"
}

# upd_installer_pid: the Linux process of the installer started by
# e2e_start_app (the subshell's child: wine-run execs wine, which becomes it).
upd_installer_pid() {
  local i
  for ((i = 0; i < 400; i++)); do
    pgrep -P "$E2E_APP_PID" 2>/dev/null | head -1 | grep . && return 0
    sleep 0.05
  done
  return 1
}

# upd_journal_records: lines in the running update's journal (0 when none yet).
upd_journal_records() {
  if [ -f "$UPD_WORK/journal" ]; then wc -l <"$UPD_WORK/journal"; else echo 0; fi
}

# upd_changed_files: how many files of version 2 version 1 lacks or holds
# other bytes of: those an update writes, one journal line each (a file that
# already holds version 2's bytes is left in place).
upd_changed_files() {
  local file files=0
  while IFS= read -r -d '' file; do
    cmp -s "$file" "$UPD_REF/v1/${file#"$UPD_REF/v2/"}" || files=$((files + 1))
  done < <(find "$UPD_REF/v2" -type f -print0)
  echo "$files"
}

# upd_kill_at_line pid lines: kills the installer once its journal has that
# many lines; prints the count reached ("ended" when it ended first).
upd_kill_at_line() {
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

# upd_killed_then_settled exe files: from version 1, runs `exe` as an update
# and kills it at journal lines 2, files/2 and files-2; each time every file
# must be whole and the next run of the same installer must leave exactly
# version 2 with exit code 0.
upd_killed_then_settled() {
  local updater=$1 files=$2 moment pid killed rc
  for moment in 2 $((files / 2)) $((files - 2)); do
    echo "--- killed at journal line $moment of about $((files + 2))"
    upd_back_to_version_one
    e2e_start_app "$updater" "/D=$UPD_DIR_WIN"
    pid=$(upd_installer_pid) || { e2e_fail "installer process found"; continue; }
    killed=$(upd_kill_at_line "$pid" "$moment")
    e2e_wait_exit 60 >/dev/null || e2e_fail "the killed installer ended"
    e2e_check "killed mid-run (journal at line $killed, work folder left)" test -d "$UPD_WORK"
    e2e_check "every file is whole: version 1 or version 2" upd_files_whole
    # Wine's own processes of the killed session may linger; the next run is
    # a new process in the same prefix, as after a reboot on Windows.
    rc=$(upd_run "$updater" 240) || { e2e_fail "the next run ended"; continue; }
    e2e_check "the next run: exit code 0 (was $rc)" test "$rc" = 0
    e2e_check "the next run leaves exactly version 2, no work folder" upd_tree_is v2
  done
}

inst_register_browser
inst_set_install_dir "$UPD_DIR_WIN"
mkdir -p "$(e2e_drive_c)/users/$(id -un)/AppData/Local/Taldo/Lumora"  # so the install log is written
upd_references || { echo "FAIL: unpacking the reference trees"; exit 1; }
