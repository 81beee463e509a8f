#!/usr/bin/env bash
# Nothing is started by a bare name: an IEXPLORE.exe planted beside the
# installer (a download folder, also the current folder) and another in a
# PATH folder are not run when an update opens the new-features page; the page
# opens with the program that App Paths names. Wine's own iexplore.exe files
# are removed, as its shell would otherwise find them first.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
c=$(e2e_drive_c)
previous='C:\Apps\Lumora'
inst_set_install_dir "$previous"

rm -f "$c/windows/system32/iexplore.exe" "$c/Program Files/Internet Explorer/iexplore.exe"
mkdir -p "$c/Program Files/Internet Explorer" "$c/browsers" "$c/dl" "$c/pathdir"
cp "$E2E_RECORDER" "$c/Program Files/Internet Explorer/iexplore.exe"
for key in IEXPLORE.EXE IEXPLORE; do
  wine reg add "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\$key" /ve /t REG_SZ \
    /d 'C:\Program Files\Internet Explorer\iexplore.exe' /f >/dev/null 2>&1
done
# The URL's association, which must not be needed: a recorder too.
cp "$E2E_RECORDER" "$c/browsers/browser.exe"
wine reg add 'HKCR\http\shell\open\command' /ve /t REG_SZ /d '"C:\browsers\browser.exe" "%1"' /f >/dev/null 2>&1

cp "$exe" "$c/dl/LumoraSetup.exe"
cp "$E2E_RECORDER" "$c/dl/IEXPLORE.exe"
cp "$E2E_RECORDER" "$c/pathdir/IEXPLORE.exe"

# Started from the download folder, with it as the current folder.
cd "$c/dl" || exit 1
WINEPATH='C:\pathdir' e2e_start_app 'C:\dl\LumoraSetup.exe' "/D=$previous"
cd - >/dev/null || exit 1
rc=$(e2e_wait_exit 240) || { e2e_fail "the update ended by itself"; e2e_finish; }
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_check "the update finished (InstallDir written)" inst_finished

page_line() { inst_recorder_log | grep -i '^C:.Program Files.Internet Explorer.iexplore.exe' | grep 'update.html'; }
page_opened() { [ -n "$(page_line)" ]; }
e2e_wait_for 30 page_opened
log=$(inst_recorder_log)
printf '%s\n' "$log" | sed 's/^/  recorded: /'
e2e_check "the page opened with the App Paths program" page_opened
e2e_check "that program was started by the desktop shell (explorer.exe), not the installer" \
  sh -c "printf '%s\n' \"\$0\" | grep -q 'parent=explorer.exe\$'" "$(page_line)"
e2e_check "the IEXPLORE.exe beside the installer was not run" \
  sh -c "! printf '%s\n' \"\$0\" | grep -qi '^C:.dl.IEXPLORE.exe'" "$log"
e2e_check "the IEXPLORE.exe in the PATH was not run" \
  sh -c "! printf '%s\n' \"\$0\" | grep -qi '^C:.pathdir.IEXPLORE.exe'" "$log"
e2e_check "the default browser was not needed" sh -c "! printf '%s\n' \"\$0\" | grep -qi 'browser.exe'" "$log"
e2e_finish
