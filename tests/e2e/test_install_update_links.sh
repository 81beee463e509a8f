#!/usr/bin/env bash
# An update follows no link the user could have planted: the install log
# folder <LocalAppData>\Taldo\Lumora\Log and the temporary folder %TEMP%\Lumora
# are symbolic links (made from the Linux side; Wine presents them as reparse
# points) to folders holding files named like the log and like the archive
# copies installers of old made there. After the update those files are
# unchanged, nothing was added beside them, and the update itself succeeded.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
inst_register_browser
previous='C:\Apps\Lumora'
inst_set_install_dir "$previous"
target=$(e2e_drive_c)/Apps/Lumora

local_app_data=$(wine winepath -u "$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')" 2>/dev/null)
[ -d "$local_app_data" ] || { e2e_fail "local application data folder found ($local_app_data)"; e2e_finish; }
decoys=$(dirname "$LUMORA_WINEPREFIX")/decoys
mkdir -p "$decoys/log" "$local_app_data/Taldo/Lumora"
printf 'decoy log, not to be touched\n' >"$decoys/log/install_log.log"
ln -s "$decoys/log" "$local_app_data/Taldo/Lumora/Log"
temp=$(wine winepath -u "$(wine cmd /c 'echo %TEMP%' 2>/dev/null | tr -d '\r')" 2>/dev/null)
[ -d "$temp" ] || { e2e_fail "temporary folder found ($temp)"; e2e_finish; }
mkdir -p "$decoys/temp"
for name in nqInstall.7z nqSiteInstall.7z; do printf 'decoy %s, not to be touched\n' "$name" >"$decoys/temp/$name"; done
rm -rf "$temp/Lumora"
ln -s "$decoys/temp" "$temp/Lumora"
before=$(cd "$decoys" && find . -type f -exec md5sum {} + | sort)

e2e_start_app "$exe" "/D=$previous"
rc=$(e2e_wait_exit 240) || { e2e_fail "the update ended by itself"; e2e_finish; }
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_check "files of both archives are in the previous folder" inst_payload_installed "$target"
e2e_check "the update finished (InstallDir written)" inst_finished
client_started() { inst_recorder_log | grep -qi 'Apps.Lumora.bin.Lumora.exe'; }
e2e_wait_for 20 client_started
e2e_check "the client was started" client_started

after=$(cd "$decoys" && find . -type f -exec md5sum {} + | sort)
e2e_check "the files behind the links are unchanged, none added" test "$before" = "$after"
e2e_check "the log link is still a link" test -L "$local_app_data/Taldo/Lumora/Log"
e2e_check "the temporary folder link is still a link" test -L "$temp/Lumora"
e2e_finish
