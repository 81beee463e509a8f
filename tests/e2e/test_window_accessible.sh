#!/usr/bin/env bash
# What a screen reader finds on the first page, read from another process
# with AccessibleObjectFromWindow (tests/tools/accessible_tree.cpp): the start
# button, the two options and the folder field by role and name, with their
# states and the folder as the field's value; the field becomes visible with
# the custom area; the focus follows Tab. At 144 DPI, so the places the reader
# gets are the scaled ones. The tree is kept in out/accessible-first_page.txt.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
tree=$E2E_BUILD/tests/accessible_tree.exe
e2e_set_dpi 144

e2e_start_app "$exe"
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window appeared"; e2e_finish; }
sleep 2
read_tree() { "$E2E_REPO/scripts/wine-run" "$tree" 2>/dev/null | tr -d '\r' >"$E2E_OUT/$1.txt"; }
# field role name: the states (or the value: column 7, or the place: column 5) of that element.
field() { awk -F'\t' -v col="$1" -v role="$2" -v name="$3" '$1 == "child" && $3 == role && $6 == name {print $col}' "$E2E_OUT/$4.txt"; }
has_state() { [[ ",$1," == *",$2,"* ]]; }
lacks_state() { ! has_state "$@"; }

read_tree accessible-first_page
e2e_check "the tree was read from another process" grep -q '^child' "$E2E_OUT/accessible-first_page.txt"
start=$(field 4 pushbutton 开始安装 accessible-first_page)
agree=$(field 4 checkbutton 我已阅读并同意 accessible-first_page)
hant=$(field 4 checkbutton 繁體中文 accessible-first_page)
folder=$(field 4 text 安装位置 accessible-first_page)
e2e_check "start button: a push button named 开始安装, shown, the default ($start)" \
  sh -c 'case ",$0," in *,invisible,*|*,unavailable,*) exit 1;; *,default,*) exit 0;; *) exit 1;; esac' "$start"
e2e_check "agreement option: a check box named 我已阅读并同意, checked ($agree)" has_state "$agree" checked
e2e_check "language option: a check box named 繁體中文, not checked ($hant)" lacks_state "$hant" checked
e2e_check "language option is shown ($hant)" lacks_state "$hant" invisible
e2e_check "folder field: a text named 安装位置, read-only, hidden with the custom area ($folder)" \
  sh -c 'case ",$0," in *,readonly,*) case ",$0," in *,invisible,*) exit 0;; esac;; esac; exit 1' "$folder"
value=$(field 7 text 安装位置 accessible-first_page)
e2e_check "folder field's value is the install folder ($value)" test "$value" = 'C:\Program Files\Taldo\Lumora'
place=$(field 5 pushbutton 开始安装 accessible-first_page)
e2e_check "start button's place is scaled: 240x75 at 144 DPI ($place)" test "${place#*,*,}" = "240,75"

# The custom area shows the field; the focus moves with Tab.
xdotool windowfocus --sync "$id"
xdotool key --delay 120 Tab Tab Tab Tab Tab Tab Return
e2e_wait_for 10 test "$(e2e_window_size "$id")" = 900x642
read_tree accessible-custom_area
folder=$(field 4 text 安装位置 accessible-custom_area)
e2e_check "with the custom area open the folder field is shown ($folder)" lacks_state "$folder" invisible
custom=$(field 4 pushbutton 自定义安装 accessible-custom_area)
e2e_check "自定义安装 has the focus after six Tabs ($custom)" has_state "$custom" focused

e2e_close "$id"
rc=$(e2e_wait_exit 60) || e2e_fail "installer ended"
e2e_finish
