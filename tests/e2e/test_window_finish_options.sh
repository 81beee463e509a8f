#!/usr/bin/env bash
# The window's options clicked through a whole install, one row of the table
# per install, each in a fresh prefix: 繁體中文 before the start, then the three
# finish options (开机启动, 立即启动…, 显示新特性) on the finish page, found and
# read through the accessibility tree (tests/tools/accessible_tree.cpp) and
# clicked where the tree places them. What each row must leave: the locale
# written, the auto-start value written or removed, the client (or the site's
# program) started or not, the new-features page opened or not. The branded row
# runs a partner copy named qenv52_1001_2002.exe from a folder whose path takes
# more than 255 bytes in GBK (and holds 乗, whose second GBK byte is a
# backslash): the file name must still choose the site and carry both tags.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
tree=$(cd "$(dirname "$exe")" && pwd)/tests/accessible_tree.exe
long_folder='下载\乗风破浪的用户把安装程序保存在一个名字很长很长的文件夹里面乗风破浪的用户把安装程序保存在一个名字很长很长的文件夹\第二层文件夹的名字也同样很长很长乗风破浪的用户把安装程序保存在这里面乗风破浪的用户\第三层文件夹让路径超过二百五十五个字节还要再长一些才够用'
site_name='奇遇直播'  # display name of qenv52 in the demo site package

# name | installer path below C:\ | 繁體中文 | 开机启动 | 立即启动 | 显示新特性 | auto-start value before
rows=(
  "hant_autostart_features|LumoraSetup.exe|on|on|off|on|no"
  "hans_nothing_but_launch|LumoraSetup.exe|off|off|on|off|yes"
  "branded_long_path|$long_folder\\qenv52_1001_2002.exe|on|on|on|off|no"
)

run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
value() {  # key name -> data
  e2e_reg_query "$1" /v "$2" | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
read_tree() { "$E2E_REPO/scripts/wine-run" "$tree" 2>/dev/null | tr -d '\r' >"$E2E_OUT/$1.txt"; }
# element column role name file: column 4 (states) or 5 (place) of the child with that role and name.
element() { awk -F'\t' -v col="$1" -v role="$2" -v name="$3" '$1 == "child" && $3 == role && $6 == name {print $col}' \
  "$E2E_OUT/$4.txt"; }
checked() { [[ ",$(element 4 checkbutton "$1" "$2")," == *",checked,"* ]]; }
# Clicks the check image of the option named $1 where the tree ($2) places it on the screen.
click_option() {
  local place left top width height
  place=$(element 5 checkbutton "$1" "$2")
  IFS=, read -r left top width height <<<"$place"
  [ -n "$height" ] || { e2e_fail "option $1 found in the tree"; return 1; }
  xdotool mousemove "$((left + 9))" "$((top + height / 2))" sleep 0.1 click 1
  sleep 0.5
}
# set_option name wanted(on/off) tree-name: clicks when the state differs, then checks it.
set_option() {
  local name=$1 wanted=$2 shot=$3
  if checked "$name" "$shot"; then [ "$wanted" = on ] || click_option "$name" "$shot"
  else [ "$wanted" = off ] || click_option "$name" "$shot"; fi
  read_tree "$shot-after"
  if [ "$wanted" = on ]; then e2e_check "$row_name: $name selected" checked "$name" "$shot-after"
  else e2e_check "$row_name: $name not selected" eval '! checked "$name" "$shot-after"'; fi
}

run_row() {
  IFS='|' read -r row_name path hant autostart launch features run_before <<<"$1"
  e2e_init
  . "$(dirname "$0")/install_helpers.sh"
  inst_register_browser
  local target installer
  target=$(inst_default_dir)
  installer="$(e2e_drive_c)/${path//\\//}"
  mkdir -p "$(dirname "$installer")"
  cp "$exe" "$installer"
  if [ "$run_before" = yes ]; then
    wine reg add "$run_key" /v lumo /t REG_SZ /d '"C:\old\Lumora.exe"' /f >/dev/null 2>&1
  fi
  local branded=no client='bin.Lumora.exe' launched_name=Lumora
  case "$path" in *qenv52_*) branded=yes client='qenv52.qenv52.exe' launched_name=$site_name ;; esac

  e2e_start_app "C:\\$path"
  id=$(e2e_find_window "安装程序" 90) || { e2e_fail "$row_name: window appeared"; return; }
  sleep 2
  read_tree "finish_options-$row_name-first"
  set_option 繁體中文 "$hant" "finish_options-$row_name-first"
  e2e_click "$id" "${XY_START[@]}"
  e2e_wait_for 180 inst_finished || { e2e_fail "$row_name: the install finished"; return; }
  sleep 2
  read_tree "finish_options-$row_name-finish"
  e2e_check "$row_name: the launch option reads 立即启动$launched_name" \
    test -n "$(element 4 checkbutton "立即启动$launched_name" "finish_options-$row_name-finish")"
  set_option 开机启动 "$autostart" "finish_options-$row_name-finish"
  set_option "立即启动$launched_name" "$launch" "finish_options-$row_name-finish"
  set_option 显示新特性 "$features" "finish_options-$row_name-finish"
  e2e_shot "$id" "finish_options-$row_name"
  inst_click_until_exit "$id" "${XY_START[@]}" 5 || e2e_fail "$row_name: 开始体验 closed the installer"
  rc=$(e2e_wait_exit 30)
  e2e_check "$row_name: exit code 0 (was $rc)" test "$rc" = 0
  e2e_check "$row_name: files of both archives are installed" inst_payload_installed "$target"

  local locale_key='HKCU\Software\Taldo\Lumora\lumo' want_locale=hans
  [ "$hant" = on ] && want_locale=hant
  [ "$branded" = yes ] && locale_key='HKCU\Software\Taldo\nqchat\qenv'
  e2e_check "$row_name: locale $want_locale" test "$(value "$locale_key" locale)" = "$want_locale"
  if [ "$autostart" = on ]; then
    e2e_check "$row_name: auto-start value written" \
      test "$(value "$run_key" lumo)" = '"C:\Program Files\Taldo\Lumora\bin\Lumora.exe"'
  else
    e2e_check "$row_name: auto-start value removed" test -z "$(e2e_reg_query "$run_key" /v lumo | grep lumo)"
  fi
  if [ "$branded" = yes ]; then
    e2e_check "$row_name: tags 1001 and 2002 from the name" test \
      "$(value 'HKCU\Software\Taldo\nqchat\qenv' tuipartner)/$(value 'HKCU\Software\Taldo\nqchat\qenv' intronum)" \
      = 1001/2002
  fi

  # Starts happen as the installer closes; give them time, then read the recorder.
  sleep 8
  local log
  log=$(inst_recorder_log)
  if [ "$launch" = on ]; then
    e2e_check "$row_name: $client was started" grep -qi "$client" <<<"$log"
  else
    e2e_check "$row_name: no client was started" eval '! grep -qi -e "bin.Lumora.exe" -e "qenv52.exe" <<<"$log"'
  fi
  if [ "$features" = on ]; then
    e2e_check "$row_name: the new-features page was opened" grep -q "update.html" <<<"$log"
  else
    e2e_check "$row_name: no new-features page" eval '! grep -q "update.html" <<<"$log"'
  fi
  e2e_cleanup
  E2E_APP_PID=
}

for row in "${rows[@]}"; do run_row "$row"; done
e2e_finish
