#!/usr/bin/env bash
# A previous-installation folder on a network drive (HKCU's InstallDir, which
# the user can set without elevation) reads as absent: the update installs
# into the default folder and writes nothing to that drive.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
inst_register_browser
target=$(inst_default_dir)

share=$(dirname "$LUMORA_WINEPREFIX")/share
mkdir -p "$share"
ln -s "$share" "$LUMORA_WINEPREFIX/dosdevices/n:"
wine reg add 'HKLM\Software\Wine\Drives' /v 'n:' /t REG_SZ /d network /f >/dev/null 2>&1
# The drive type is read when the server starts.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
inst_set_install_dir 'N:\Lumora'

e2e_start_app "$exe" '/D=N:\Lumora'
rc=$(e2e_wait_exit 240) || { e2e_fail "the update ended by itself"; e2e_finish; }
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_check "files of both archives are in the default folder" inst_payload_installed "$target"
e2e_check "nothing was written to the network drive" test -z "$(ls -A "$share")"
e2e_check "InstallDir now names the default folder" \
  sh -c "printf '%s' \"\$0\" | grep -q 'Program Files.Taldo.Lumora'" \
  "$(e2e_reg_query 'HKCU\Software\Taldo\Lumora\lumo' /v InstallDir)"
e2e_finish
