# Helpers for the uninstaller's end-to-end scripts (test_uninstall_*.sh), on
# top of lib.sh and install_helpers.sh.

# An install clicked through as a person does it (default folder, 开机启动
# ticked, 开始体验 on the finish page); waits for the installer to end.
un_install_through_window() {  # exe
  local id rc
  e2e_start_app "$1"
  id=$(e2e_find_window "安装程序" 90) || { e2e_fail "the installer's window appeared"; return 1; }
  sleep 2
  e2e_click "$id" "${XY_START[@]}"
  e2e_wait_for 180 inst_finished || { e2e_fail "the install finished (InstallDir written)"; return 1; }
  sleep 2
  inst_click_until_exit "$id" "${XY_START[@]}" 5 || { e2e_fail "the finish page's button closed the installer"; return 1; }
  rc=$(e2e_wait_exit 30)
  [ "$rc" = 0 ] || { e2e_fail "the installer exited with 0 (was $rc)"; return 1; }
}

# Runs a Windows program to its end; prints its whole exit code (through
# tests/tools/exit_code.cpp: Wine hands Linux only the low 8 bits).
un_run() {  # exe args...
  local program=$1; shift
  "$E2E_REPO/scripts/wine-run" "$E2E_BUILD/tests/exit_code.exe" "$(inst_winpath "$program")" "$@" 2>/dev/null |
    tr -d '\r' | tail -1
}

# A registry key exported and flattened to sorted "[key] value=data" lines
# (python: one line per value, the key's own line when it has none).
un_reg_lines() {  # key
  local file
  file=$(mktemp)
  wine reg export "$1" "$file" /y >/dev/null 2>&1 || { rm -f "$file"; return 0; }
  python3 - "$file" <<'PY'
import sys
raw = open(sys.argv[1], "rb").read()
text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8", "replace")
text = text.replace("\\\r\n  ", "").replace("\\\n  ", "")
key, had = None, False
out = []
for line in text.splitlines():
    if line.startswith("["):
        if key is not None and not had:
            out.append(key)
        key, had = line.strip(), False
    elif line.strip() and key is not None and not line.startswith("Windows Registry") and not line.startswith("REGEDIT"):
        out.append("%s %s" % (key, line.strip()))
        had = True
if key is not None and not had:
    out.append(key)
print("\n".join(sorted(out)))
PY
  rm -f "$file"
}

# A snapshot: HKLM\Software, HKCU\Software, HKCR and drive C: without the
# Windows folder and the temporary folders, as sorted lines in one file.
un_snapshot() {  # file
  local key
  {
    for key in 'HKLM\Software' 'HKCU\Software' 'HKCR'; do un_reg_lines "$key"; done
    (cd "$(e2e_drive_c)" && find . -path ./windows -prune -o -ipath '*/temp' -prune -o \
      \( -type f -printf 'file %s %p\n' -o -printf '%y %p\n' \)) | sort
  } >"$1"
}

# Lines that differ between two snapshots, without those matching the
# extended regular expression $3 (the keep-list).
un_snapshot_diff() {  # before after keep-regex
  diff "$1" "$2" | grep '^[<>]' | grep -Ev -- "$3"
}

# The keep-list of the before/after snapshots: the user's data (the logs
# under the user's local application data, the machine-identifier cache
# Software\Taldo\rkm and so its parent Software\Taldo, the recorder's log of
# the started client and browser); what WinINet keeps for the user once the
# installation report is sent (proxy setting, cookie index); what Wine itself
# adds while programs run (its menu builder's note of the Linux menu entries
# it made for the shortcuts, and the desktop entry for the desktop one; its
# mouse settings).
UN_KEEP='users/[^/]+/AppData/Local/Taldo|lumora-recorder\.log|\\Software\\Taldo\]|\\Software\\Taldo\\rkm|Internet Settings\] "ProxyEnable"|INetCookies|\\Software\\Wine\\(MenuFiles|Temporary System Parameters)|\.desktop$'

# Passes when the snapshot after equals the one before but for the keep-list;
# otherwise fails, printing the differences.
un_check_as_before() {  # before after
  local left
  left=$(un_snapshot_diff "$1" "$2" "$UN_KEEP")
  if [ -n "$left" ]; then
    e2e_fail "the machine is as it was before the install; differences:"
    printf '%s\n' "$left" | head -60
  else
    e2e_pass "the machine is as it was before the install (keep-list: $UN_KEEP)"
  fi
}
