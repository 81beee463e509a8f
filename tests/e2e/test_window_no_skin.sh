#!/usr/bin/env bash
# A window that cannot be created (here: the skin zip in the executable is
# damaged) gives a clear message box instead of a message loop without a
# window, and the process still exits with 0 once the box is closed.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
broken=$(dirname "$LUMORA_WINEPREFIX")/LumoraSetup.exe

# Damage the end-of-central-directory record of the skin zip (the one after
# the layout's name), so the skin cannot be opened.
python3 - "$exe" "$broken" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
layout = data.rfind(b"InstallDailog.xml")
end = data.find(b"PK\x05\x06", layout)
assert layout >= 0 and end > layout, "skin zip not found in the executable"
data[end:end + 4] = b"XXXX"
open(sys.argv[2], "wb").write(data)
PY

e2e_start_app "$broken"
id=$(e2e_find_window "Lumora" 90) || { e2e_fail "a message box titled Lumora appeared"; e2e_finish; }
e2e_pass "a message box titled Lumora appeared"
sleep 1
e2e_shot "$id" no_skin-message
no_installer_window() { ! e2e_find_window "安装程序" 1 >/dev/null; }
e2e_check "no installer window without a skin" no_installer_window
e2e_close "$id"
rc=$(e2e_wait_exit 60) || { e2e_fail "the process ended after the message box"; e2e_finish; }
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_finish
