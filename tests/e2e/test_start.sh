#!/usr/bin/env bash
# The installer starts under Wine, shows its window titled "安装程序", and
# exits with 0 when that window is closed.
. "$(dirname "$0")/lib.sh"
exe=${1:?path of LumoraSetup.exe}
e2e_init

e2e_start_app "$exe"
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "window titled 安装程序 appeared"; e2e_finish; }
e2e_pass "window titled 安装程序 appeared"
sleep 1
e2e_shot "$id" start-first-page
e2e_close "$id"
rc=$(e2e_wait_exit 60) || { e2e_fail "process ended after the window closed"; e2e_finish; }
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_finish
