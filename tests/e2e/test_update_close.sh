#!/usr/bin/env bash
# The window does not end in the middle of an update. Closed while it
# unpacks (by another program, or as a window manager closes it), it stops at
# the next entry, rolls back and only then closes, with exit code 0: exactly
# one version is left, no work folder. A Windows shutdown (Wine's end of
# session) while it installs is refused until the update is done; a shutdown
# forced anyway finds the folder rolled back before the process is ended.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
. "$(dirname "$0")/update_helpers.sh"

upd_install_version_one || { e2e_fail "version 1 installed"; e2e_finish; }

journal_at_least() { [ "$(upd_journal_records)" -ge "$1" ]; }

# Version 2 over version 1, until it has begun unpacking; prints the window.
update_unpacking() {
  local id
  upd_back_to_version_one
  e2e_start_app "$UPD_V2" "/D=$UPD_DIR_WIN"
  id=$(e2e_find_window "安装程序" 90) || return 1
  e2e_wait_for 120 journal_at_least 20 || return 1
  echo "$id"
}

# Closed by another program while unpacking (a sent WM_CLOSE is handled
# before the window's queued progress messages): the unpack stops at its next
# entry and rolls back before the window closes.
messages=$E2E_BUILD/tests/installer_messages.exe
journal_win="$UPD_DIR_WIN\\~LumoraSetup.work\\journal"
wine "$messages" close "$journal_win" >/dev/null 2>&1 &
closer=$!
e2e_start_app "$UPD_V2" "/D=$UPD_DIR_WIN"
wait $closer
rc=$(e2e_wait_exit 120) || { e2e_fail "the installer ended after the close"; e2e_finish; }
e2e_check "closed while unpacking: exit code 0 (was $rc)" test "$rc" = 0
e2e_check "it rolled back before it ended: exactly version 1, no work folder" upd_tree_is v1

# Closed as a window manager does: that close reaches the window after the
# progress messages already queued, so the unpack may be over by then. Either
# way the window ends only once the folder holds one whole version.
id=$(update_unpacking) || { e2e_fail "the update started unpacking"; e2e_finish; }
e2e_close "$id"
rc=$(e2e_wait_exit 120) || { e2e_fail "the installer ended after the close"; e2e_finish; }
e2e_check "closed by the window manager: exit code 0 (was $rc)" test "$rc" = 0
one_version() { upd_tree_is v1 >/dev/null || upd_tree_is v2; }
e2e_check "exactly version 1 or exactly version 2, no work folder" one_version

# The session ends while it installs.
update_unpacking >/dev/null || { e2e_fail "the update started unpacking"; e2e_finish; }
wine wineboot --end-session >/dev/null 2>&1
ended=$?
e2e_check "the end of the session was refused (wineboot said $ended)" test "$ended" != 0
rc=$(e2e_wait_exit 240) || { e2e_fail "the update ended"; e2e_finish; }
e2e_check "the update went on to its end: exit code 0 (was $rc)" test "$rc" = 0
e2e_check "exactly version 2 is installed, no work folder" upd_tree_is v2

# The user shuts down anyway (Windows then sends WM_ENDSESSION with TRUE and
# ends the process once it has returned): by then the unpack has stopped and
# rolled back.
upd_back_to_version_one
e2e_start_app "$UPD_V2" "/D=$UPD_DIR_WIN"
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared"; e2e_finish; }
pid=$(upd_installer_pid)
answer=$(wine "$messages" end-session "$journal_win" 2>/dev/null | tr -d '\r' | tr '\n' ' ')
e2e_check "the shutdown was refused, then ended anyway ($answer)" test "$answer" = "query 0 ended "
e2e_check "when the session ends, exactly version 1 is there, no work folder" upd_tree_is v1
kill -9 "$pid" 2>/dev/null
e2e_wait_exit 60 >/dev/null
e2e_finish
