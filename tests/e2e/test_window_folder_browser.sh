#!/usr/bin/env bash
# The folder browser: "浏览……" opens the shell's folder browser without an
# owner (the installer window stays usable meanwhile); the chosen folder shows
# in the folder field with "\Taldo\Lumora" appended, and the start button
# installs there.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
inst_register_browser
XY_BROWSE=(478 409)  # browfilebtn in the custom-location area

e2e_start_app "$exe"
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared"; e2e_finish; }
sleep 1
e2e_click "$id" "${XY_CUSTOM[@]}"
e2e_wait_for 5 test "$(e2e_window_size "$id")" = 600x428
e2e_click "$id" "${XY_BROWSE[@]}"

other_window() {
  local w
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    case "$(xdotool getwindowname "$w" 2>/dev/null)" in "安装程序" | "Default IME" | "") ;; *) echo "$w"; return 0 ;; esac
  done
  return 1
}
e2e_wait_for 30 other_window >/dev/null || { e2e_fail "the folder browser opened"; e2e_finish; }
browser=$(other_window)
sleep 1
import -window root "$E2E_OUT/install_browser-open.png"

# No owner: the installer window still takes clicks (the custom area closes and opens).
e2e_click "$id" "${XY_CUSTOM[@]}"
e2e_wait_for 5 test "$(e2e_window_size "$id")" = 600x380
e2e_check "the installer window stays usable while the browser is open" test "$(e2e_window_size "$id")" = 600x380
e2e_click "$id" "${XY_CUSTOM[@]}"
e2e_wait_for 5 test "$(e2e_window_size "$id")" = 600x428

# Accept the browser's first choice (the desktop folder): a click on its
# title text brings it forward, Return presses its default button.
e2e_click "$browser" 150 12
xdotool key Return
gone() { ! xdotool getwindowname "$browser" >/dev/null 2>&1; }
e2e_wait_for 10 gone || e2e_fail "the folder browser closed"
sleep 1
e2e_shot "$id" install_browser-chosen

e2e_click "$id" "${XY_START[@]}"
e2e_wait_for 180 inst_finished || e2e_fail "the install finished (InstallDir written)"
dir=$(e2e_reg_query 'HKCU\Software\Taldo\Lumora\lumo' /v InstallDir | sed -n 's/.*REG_SZ *//p')
e2e_check "installed into the chosen folder + \\Taldo\\Lumora ($dir)" \
  sh -c 'case "$0" in *\\Desktop\\Taldo\\Lumora) exit 0 ;; *) exit 1 ;; esac' "$dir"
e2e_check "files of both archives are there" inst_payload_installed "$(e2e_drive_c)/users/$(id -un)/Desktop/Taldo/Lumora"
sleep 2
inst_click_until_exit "$id" "${XY_START[@]}" 5 || { e2e_fail "the finish page's button closed the installer"; e2e_finish; }
rc=$(e2e_wait_exit 30)
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_finish
