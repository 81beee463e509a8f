# Helpers for the window and install end-to-end scripts (test_window_*.sh,
# test_install_*.sh), on top of lib.sh. Source after lib.sh and e2e_init.
#
# Control positions are client coordinates taken from the skin's layout
# (600x380 window: title row 40 high, pages, agreement row 56 high).
XY_CLOSE=(581 17)        # closebtn, title row
XY_TITLE=(300 18)        # titletext: window background for the caption area
XY_START=(302 231)       # starinstallbtn on page 0
XY_AGREE_BOX=(30 347)    # protcheckbtn's check image
XY_AGREE_LINK=(173 347)  # lookprotbtn
XY_CUSTOM=(560 347)      # custombtn, right-aligned
XY_AGREEMENT_TEXT=(300 180)  # portcontent on page 1

E2E_BUILD=$(cd "$(dirname "$exe")" && pwd)
E2E_RECORDER=$E2E_BUILD/payload/recorder.exe

# Windows path of a Linux path.
inst_winpath() { wine winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# Makes "open IEXPLORE" start the recorder, so opening the new-features page is
# observable and no browser appears.
inst_register_browser() {
  wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\IEXPLORE.EXE' /ve /t REG_SZ \
    /d "$(inst_winpath "$E2E_RECORDER")" /f >/dev/null 2>&1
}

# Sets the folder of a "previous installation", which the window shows.
inst_set_install_dir() {
  wine reg add 'HKCU\Software\Taldo\Lumora\lumo' /v InstallDir /t REG_SZ /d "$1" /f >/dev/null 2>&1
}

# The recorder's log (one line per started program), empty when none ran.
inst_recorder_log() {
  find "$(e2e_drive_c)/users" -name lumora-recorder.log -exec cat {} + 2>/dev/null | tr -d '\r'
}

# True when every entry of the two payload archives exists below folder $1.
inst_payload_installed() {
  local dir=$1 archive entry
  for archive in "$E2E_BUILD/resources/site.7z" "$E2E_BUILD/resources/client.7z"; do
    while IFS= read -r entry; do
      [ -e "$dir/${entry//\\//}" ] || return 1
    done < <(7z l -slt -ba "$archive" | sed -n 's/^Path = //p')
  done
  return 0
}

# True once an install has written the product key's InstallDir (its last registry step).
inst_finished() {
  [ -n "$(e2e_reg_query 'HKCU\Software\Taldo\Lumora\lumo' /v InstallDir | grep InstallDir)" ]
}

# The default install folder of a win32 prefix, as a Linux path.
inst_default_dir() { echo "$(e2e_drive_c)/Program Files/Taldo/Lumora"; }

# e2e_shot that gives up after 10 s (import waits for ever on a window that
# has just closed, as an update's window does by itself).
inst_shot() {  # id name
  timeout 10 import -window "$1" "$E2E_OUT/$2.png" 2>/dev/null && echo "screenshot: $E2E_OUT/$2.png"
}

# Screenshot of the window cropped to the area x y w h, for comparing pages.
inst_area_shot() {  # id name x y w h
  timeout 10 import -window "$1" -crop "$5x$6+$3+$4" +repage "$E2E_OUT/$2.png" 2>/dev/null
}

# Number of differing pixels between two screenshots in out/.
inst_pixel_diff() {
  compare -metric AE "$E2E_OUT/$1.png" "$E2E_OUT/$2.png" null: 2>&1 | sed 's/ .*//'
}

# Clicks at a position until the installer ends (at most `tries`, one every 2 s,
# repeated only while the window is still there). The finish button starts
# programs through the desktop shell before the window closes, and a loaded
# machine can keep that waiting for a while: after the clicks, the process has
# 30 s more to end. True when it ended; otherwise what the screen, the Wine
# processes and the install log showed is saved to out/.
inst_click_until_exit() {  # id x y tries
  local i
  for ((i = 0; i < $4; i++)); do
    e2e_click "$1" "$2" "$3"
    e2e_wait_for 2 test -s "$E2E_APP_RC" && return 0
    xdotool getwindowname "$1" >/dev/null 2>&1 || break
  done
  e2e_wait_for 30 test -s "$E2E_APP_RC" && return 0
  inst_save_state "$E2E_NAME-still-running"
  return 1
}

# The screen, the Wine processes and the end of the install log, into out/.
inst_save_state() {  # name
  timeout 10 import -window root "$E2E_OUT/$1.png" 2>/dev/null && echo "screenshot: $E2E_OUT/$1.png"
  {
    ps -eo pid,ppid,stat,etime,args | awk 'tolower($0) ~ /wine|\.exe/ && !/awk/'
    find "$(e2e_drive_c)/users" -name install_log.log -exec tail -n 20 {} + 2>/dev/null | iconv -f GBK -t UTF-8 2>/dev/null
  } >"$E2E_OUT/$1.txt"
  echo "state ($E2E_OUT/$1.txt):"
  sed 's/^/  | /' "$E2E_OUT/$1.txt" | head -40
}
