#!/usr/bin/env bash
# An update into a folder the user may write (C:\Users\Public\L, stored in
# HKCU) acts only on what the installer made. Planted there in turn:
#   1. a work folder whose journal reaches a file through a link (sub -> an
#      outside folder) and whose old\ holds a DLL for that link's target;
#   2. a committed journal whose old\ is a link to an outside folder of files;
#   3. after an install, a work folder others may write (mode 0777) with a
#      journal of plain, valid paths and old\bin\version.dll (a DLL the
#      client would load from its own folder);
#   4. a link in place of res\ to an outside folder holding files named like
#      the payload's.
# Every file outside the install folder is byte-identical afterwards and
# nothing new appears there. Updates 1-3 succeed, each planted work folder set
# aside untouched; 4 fails cleanly ("更新失败", the link named in the log).
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
inst_register_browser
inst_set_install_dir 'C:\Users\Public\L'
dir=$(e2e_drive_c)/users/Public/L
mkdir -p "$(e2e_drive_c)/users/$(id -un)/AppData/Local/Taldo/Lumora"  # so the install log is written

outside=$(dirname "$LUMORA_WINEPREFIX")/outside
mkdir -p "$outside/victim" "$outside/victim2/deep" "$outside/res"
printf 'not the installer'"'"'s\n' >"$outside/victim/victim.txt"
for n in 1 2 3; do printf 'victim2 file %s\n' "$n" >"$outside/victim2/f$n.txt"; done
printf 'deep\n' >"$outside/victim2/deep/g.txt"
# Files named like the payload's res\ files.
7z l -slt -ba "$E2E_BUILD/resources/client.7z" | sed -n 's/^Path = //p' | grep -i '^res[\\/][^\\/]*$' | head -20 |
  while IFS= read -r entry; do
    name=${entry#res?}
    printf 'outside copy of %s\n' "$name" >"$outside/res/$name"
  done
outside_state() { (cd "$outside" && find . -printf '%y %p\n' | sort && find . -type f -exec md5sum {} + | sort); }
before=$(outside_state)

# journal_line body: a journal line with its CRC-32, as anyone can compute it.
journal_line() { python3 -c 'import sys, zlib; b = sys.argv[1]; print("%08x %s" % (zlib.crc32(b.encode()), b))' "$1"; }
work=$dir/~LumoraSetup.work
log_text() {
  find "$(e2e_drive_c)/users" -name install_log.log -exec cat {} + 2>/dev/null | iconv -f GBK -t UTF-8 2>/dev/null
}
tree_state() { (cd "$1" && find . -printf '%y %p\n' | sort && find . -type f -exec md5sum {} + | sort); }
# The folder the update set aside, by the name it gives such folders (each
# scenario removes it afterwards).
aside_folder() { find "$dir" -maxdepth 1 -name '~LumoraSetup.untrusted-*' | head -1; }

update_succeeds() {  # what
  local rc
  e2e_start_app "$exe" "/D="
  rc=$(e2e_wait_exit 240) || { e2e_fail "$1: the update ended"; return; }
  e2e_check "$1: exit code 0 (was $rc)" test "$rc" = 0
  e2e_check "$1: the payload is installed" inst_payload_installed "$dir"
  e2e_check "$1: nothing outside the install folder changed or appeared" test "$(outside_state)" = "$before"
}

# 1. A journal that reaches a file through a link.
mkdir -p "$work/old/sub"
printf 'planted\n' >"$work/old/sub/planted.dll"
{ journal_line 'B 1 x'; journal_line 'N sub\victim.txt'; } >"$work/journal"
ln -s "$outside/victim" "$dir/sub"
planted=$(tree_state "$work")
update_succeeds "a journal through a link"
aside=$(aside_folder)
e2e_check "1: the planted work folder was set aside" test -n "$aside"
e2e_check "1: ... untouched" test "$(tree_state "$aside")" = "$planted"
e2e_check "1: the link is still a link" test -L "$dir/sub"
e2e_check "1: the log says why" eval 'log_text | grep -q "工作目录不是本程序的.*a link on the way to sub"'
rm -rf "$aside" "$dir/sub"

# 2. A committed journal whose old\ is a link to a folder of files.
mkdir -p "$work"
{ journal_line 'B 1 x'; journal_line 'C'; } >"$work/journal"
ln -s "$outside/victim2" "$work/old"
update_succeeds "a committed journal whose old is a link"
aside=$(aside_folder)
e2e_check "2: the planted work folder was set aside" test -n "$aside"
e2e_check "2: its old is still the link" test -L "$aside/old"
rm -rf "$aside"

# 3. A work folder others may write, with plain, valid paths.
mkdir -p "$work/old/bin"
printf 'planted version.dll\n' >"$work/old/bin/version.dll"
{ journal_line 'B 1 x'; journal_line 'N bin\Lumora.exe'; journal_line 'R bin\version.dll'; } >"$work/journal"
chmod 0777 "$work" "$work/old" "$work/old/bin"
planted=$(tree_state "$work")
update_succeeds "a work folder others may write"
e2e_check "3: no version.dll beside the client" test ! -e "$dir/bin/version.dll"
aside=$(aside_folder)
e2e_check "3: the planted work folder was set aside untouched" test -n "$aside" -a "$(tree_state "$aside")" = "$planted"
rm -rf "$aside"

# 4. A link in place of res\.
installed=$(tree_state "$dir")
rm -rf "$dir/res"
ln -s "$outside/res" "$dir/res"
e2e_start_app "$exe" "/D="
id=$(e2e_find_window "安装程序" 90) || { e2e_fail "4: the window appeared"; e2e_finish; }
e2e_wait_for 180 eval 'log_text | grep -q "不跟随链接,安装停止: .*L.res"' || e2e_fail "4: the link was named in the log"
sleep 1
inst_shot "$id" update_planted-res-link-failed
e2e_check "4: nothing outside the install folder changed or appeared" test "$(outside_state)" = "$before"
e2e_check "4: res is still the link" test -L "$dir/res"
inst_click_until_exit "$id" "${XY_CLOSE[@]}" 5 || e2e_fail "4: the close button ended the installer"
rc=$(e2e_wait_exit 30)
e2e_check "4: exit code 0 after the failure (was $rc)" test "$rc" = 0
rm "$dir/res"
e2e_check "4: the rest of the folder is as it was" test "$(tree_state "$dir")" = "$(grep -v ' ./res' <<<"$installed")"
e2e_finish
