#!/usr/bin/env bash
# A real low-space drive: a 100 MiB tmpfs mapped to drive L: and chosen as the
# install folder (the folder of a "previous installation"). The start shows
# the install-drive message and refuses to start; nothing is unpacked, and the
# client running from that folder is not ended for the install that cannot happen.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"

drive=$(dirname "$LUMORA_WINEPREFIX")/lowdrive
mkdir -p "$drive"
if ! mount -t tmpfs -o size=100m lumora-lowdrive "$drive"; then
  e2e_fail "a 100 MiB tmpfs could be mounted (needs root)"
  e2e_finish
fi
low_space_cleanup() {
  [ -n "${E2E_APP_PID:-}" ] && kill "$E2E_APP_PID" 2>/dev/null
  "$E2E_REPO/scripts/wine-stop" >/dev/null 2>&1
  umount "$drive" 2>/dev/null || umount -l "$drive"
  e2e_cleanup
}
trap low_space_cleanup EXIT
ln -sfn "$drive" "$LUMORA_WINEPREFIX/dosdevices/l:"
inst_set_install_dir 'L:\Lumora'

# A client of the earlier installation, running until it is ended (client.rc then appears).
mkdir -p "$drive/Lumora/bin"
cp "$E2E_RECORDER" "$drive/Lumora/bin/vevara.exe"
client_rc=$(dirname "$LUMORA_WINEPREFIX")/client.rc
( "$E2E_REPO/scripts/wine-run" 'L:\Lumora\bin\vevara.exe' --wait >/dev/null 2>&1; echo $? >"$client_rc" ) &
client_started() { inst_recorder_log | grep -q vevara; }
e2e_wait_for 60 client_started || e2e_fail "the client started"

e2e_start_app "$exe"
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared"; e2e_finish; }
sleep 2
inst_area_shot "$id" low_space-before 0 40 600 280
e2e_click "$id" "${XY_START[@]}"
sleep 3
e2e_shot "$id" low_space-refused
inst_area_shot "$id" low_space-after 0 40 600 280
diff=$(inst_pixel_diff low_space-before low_space-after)
e2e_check "a message appeared on the first page ($diff pixels changed)" test "$diff" -gt 50
e2e_check "... and the page stayed (no progress page)" test "$diff" -lt 20000
sleep 3
e2e_check "nothing was unpacked onto the low drive" test "$(find "$drive" -type f)" = "$drive/Lumora/bin/vevara.exe"
e2e_check "the running client was not ended" test ! -e "$client_rc"
e2e_check "the installer is still waiting for the user" test ! -s "$E2E_APP_RC"

e2e_click "$id" "${XY_CLOSE[@]}"
rc=$(e2e_wait_exit 60) || { e2e_fail "installer ended after the close button"; e2e_finish; }
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_finish
