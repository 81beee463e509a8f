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

upd_killed_then_settled "$UPD_V2" "$(upd_changed_files)"
e2e_finish
