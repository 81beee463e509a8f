#!/usr/bin/env bash
# System-integration tests in a throw-away Wine prefix: runs the integration
# test program (shortcuts, registry keys, URL scheme, finish actions for real)
# and then reads the shortcuts it left with lnkinfo, independently of Wine.
#   integration.sh <system_integration_tests.exe> <recorder.exe>
set -euo pipefail
tests_exe=$1
recorder=$2
repo=$(cd "$(dirname "$0")/../../.." && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-system.XXXXXX")
export LUMORA_WINEPREFIX=$work/prefix
# No winemenubuilder: it would add XDG .desktop files beside every shortcut.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
cleanup() {
  "$repo/scripts/wine-stop" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

winpath() { echo "Z:$1" | tr / '\\'; }
run() { "$repo/scripts/wine-run" "$tests_exe" "$@"; }

# Create the prefix, then shape it: no IEXPLORE program of Wine's own (the
# tests point App Paths at a recorder, or remove it to see the fallback), and
# directory links Wine cannot make from the Windows side.
run --gtest_list_tests >/dev/null
c=$LUMORA_WINEPREFIX/drive_c
rm -f "$c/windows/system32/iexplore.exe" "$c/Program Files/Internet Explorer/iexplore.exe"
mkdir -p "$c/lumora-links/walk/a" "$c/lumora-links/outside"
ln -s .. "$c/lumora-links/walk/a/loop"
ln -s ../outside "$c/lumora-links/walk/out"

export LUMORA_TEST_RECORDER
LUMORA_TEST_RECORDER=$(winpath "$(realpath "$recorder")")

status=0
run --gtest_filter=-LinkFiles.* || status=1
run --gtest_filter=LinkFiles.* || status=1

# The shortcuts LinkFiles.* left behind, read with lnkinfo.
desktop=
for folder in "$c"/users/*/Desktop; do
  if [ -f "$folder/Lumora.lnk" ]; then desktop=$folder; fi
done
[ -n "$desktop" ] || { echo "FAIL: no desktop holds Lumora.lnk" >&2; exit 1; }
programs="$c/ProgramData/Microsoft/Windows/Start Menu/Programs"
site=$(printf '\xe6\xb5\x8b\xe8\xaf\x95\xe7\xab\x99')       # 测试站
uninstall=$(printf '\xe5\x8d\xb8\xe8\xbd\xbd').lnk          # 卸载.lnk
install='C:\Lumora Test\Apps'

fail() { echo "FAIL: $*" >&2; status=1; }

# check_lnk <file> <target> <description>
check_lnk() {
  local file=$1 target=$2 description=$3 info show flags
  if [ ! -f "$file" ]; then fail "missing $file"; return; fi
  info=$(lnkinfo -c windows-936 "$file") || { fail "lnkinfo cannot read $file"; return; }
  grep -qxF "	Local path			: $target" <<<"$info" || fail "$file: target is not $target"
  grep -qxF "	Description			: $description" <<<"$info" || fail "$file: description is not $description"
  for absent in "command line arguments" "working directory" "icon location"; do
    if grep -qi "Contains a.* $absent" <<<"$info"; then fail "$file: has $absent"; fi
  done
  # lnkinfo 20181227 prints 0 for the show command whatever the file holds, so
  # read the header's ShowCommand (offset 60) and HotKey (offset 64) directly.
  show=$(od -An -tu4 -j60 -N4 "$file" | tr -d ' ')
  [ "$show" = 1 ] || fail "$file: show command $show, not 1 (SW_SHOWNORMAL)"
  flags=$(od -An -tu2 -j64 -N2 "$file" | tr -d ' ')
  [ "$flags" = 0 ] || fail "$file: hot key $flags"
}

check_lnk "$desktop/Lumora.lnk" "$install\\bin\\Lumora.exe" Lumora
check_lnk "$programs/Lumora/Lumora.lnk" "$install\\bin\\Lumora.exe" Lumora
check_lnk "$programs/Lumora/$uninstall" "$install\\bin\\UnInstall.exe" Lumora
check_lnk "$desktop/$site.lnk" "$install\\qenv52\\qenv52.exe" "$site"
check_lnk "$programs/$site/$site.lnk" "$install\\qenv52\\qenv52.exe" "$site"
check_lnk "$programs/$site/$uninstall" "$install\\qenv52\\UnInstall.exe" "$site"

# Made twice, replaced in place: nothing else beside them.
# expect_entries <folder> <name>...
expect_entries() {
  local folder=$1 actual expected
  shift
  actual=$(ls -A "$folder" | LC_ALL=C sort | tr '\n' '|')
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort | tr '\n' '|')
  [ "$actual" = "$expected" ] || fail "$folder holds $actual, not $expected"
}
expect_entries "$programs/Lumora" Lumora.lnk "$uninstall"
expect_entries "$programs/$site" "$site.lnk" "$uninstall"
expect_entries "$desktop" Lumora.lnk "$site.lnk"

[ $status = 0 ] && echo "system integration: all checks passed"
exit $status
