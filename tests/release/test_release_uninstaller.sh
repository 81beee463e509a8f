#!/usr/bin/env bash
# A release engineer's payload trees get the built uninstaller where they
# have none (bin/ of the client, each site folder holding app.xml) and say
# so; one a tree brings itself is packed as it is, with a warning; the
# engineer's trees are not touched.
#   test_release_uninstaller.sh <repo> <UnInstall.exe>
set -uo pipefail
repo=${1:?repo}; uninstaller=${2:?UnInstall.exe}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
failed=0
check() {  # description, command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failed=1; fi
}

mkdir -p "$work/client/bin" "$work/site/aaaa" "$work/site/bbbb" "$work/site/sites/aaaa"
echo client >"$work/client/bin/Lumora.exe"
echo '<site/>' >"$work/site/aaaa/app.xml"
echo '<site/>' >"$work/site/bbbb/app.xml"
echo 'their own' >"$work/site/bbbb/UnInstall.exe"
echo icon >"$work/site/sites/aaaa/app.ico"

out=$(python3 "$repo/payload/add_uninstaller.py" client "$uninstaller" "$work/client" "$work/client-stage")
check "client: the addition is announced" grep -q 'client tree had no bin/UnInstall.exe: the built UnInstall.exe was added' <<<"$out"
check "client: bin/UnInstall.exe is the built one" cmp -s "$uninstaller" "$work/client-stage/bin/UnInstall.exe"
check "client: the engineer's tree is untouched" test ! -e "$work/client/bin/UnInstall.exe"

out=$(python3 "$repo/payload/add_uninstaller.py" site "$uninstaller" "$work/site" "$work/site-stage")
check "site: the addition to aaaa is announced" grep -q 'site tree had no aaaa/UnInstall.exe' <<<"$out"
check "site: the own uninstaller of bbbb is warned about" grep -q 'WARNING: the site tree brings its own bbbb/UnInstall.exe' <<<"$out"
check "site: aaaa/UnInstall.exe is the built one" cmp -s "$uninstaller" "$work/site-stage/aaaa/UnInstall.exe"
check "site: bbbb keeps its own" test "$(cat "$work/site-stage/bbbb/UnInstall.exe")" = 'their own'
check "site: no uninstaller where no site folder is" test ! -e "$work/site-stage/sites/UnInstall.exe"
check "site: the engineer's tree is untouched" test ! -e "$work/site/aaaa/UnInstall.exe"
exit $failed
