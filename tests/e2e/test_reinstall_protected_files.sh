#!/usr/bin/env bash
# A reinstall over files that an earlier install marked read-only, hidden or
# system succeeds: the marks are cleared, every file is the payload's again.
# Wine run by root does not enforce read-only (root may write any file), so
# this test runs Wine as an ordinary user: as root it makes the user (once)
# and a folder of that user's with copies of what the test needs (scripts,
# installers, archives), then runs itself again as that user in its own
# prefix, with its own HOME and display.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "${1:?path of LumoraSetup.exe}")
user=lumora-e2e

if [ "$(id -u)" = 0 ]; then
  if ! id -u "$user" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
      { echo "FAIL: could not create the user $user"; exit 1; }
  fi
  build=$(dirname "$exe")
  work=$(mktemp -d /tmp/lumora-e2e-user-XXXXXX)
  mkdir -p "$work/repo/tests" "$work/repo/scripts" "$work/repo/out" "$work/build/payload" "$work/build/resources" \
    "$work/build/tests/update-v2"
  cp -r "$here" "$work/repo/tests/e2e"
  cp "$here/../../scripts/wine-run" "$here/../../scripts/wine-env" "$here/../../scripts/wine-stop" "$work/repo/scripts/"
  cp "$exe" "$work/build/LumoraSetup.exe"
  cp "$build/payload/recorder.exe" "$work/build/payload/"
  cp "$build/resources/client.7z" "$build/resources/site.7z" "$work/build/resources/"
  cp "$build/tests/LumoraSetupV2.exe" "$work/build/tests/"
  cp "$build/tests/update-v2/client.7z" "$build/tests/update-v2/site.7z" "$work/build/tests/update-v2/"
  chown -R "$user:" "$work"
  runuser -u "$user" -- env -i PATH="$PATH" TERM="${TERM:-dumb}" \
    bash "$work/repo/tests/e2e/$(basename "$0")" "$work/build/LumoraSetup.exe"
  status=$?
  mkdir -p "$here/../../out"
  cp "$work/repo/out/"*.png "$here/../../out/" 2>/dev/null
  rm -rf "$work"
  exit $status
fi

. "$here/lib.sh"
e2e_init
. "$here/install_helpers.sh"
. "$here/update_helpers.sh"
echo "running as $(id -un)"

rc=$(upd_run "$UPD_V1" 240) || { e2e_fail "the first install ended"; e2e_finish; }
e2e_check "first install: exit code 0 (was $rc)" test "$rc" = 0
e2e_check "first install: the payload exactly" upd_tree_is v1

# An earlier install's marks. Wine's attrib takes one flag per call, and keeps
# hidden and system in an extended attribute of the Linux file, which an
# ordinary user can no longer write once the file is read-only: "r" comes last.
marks=("bin/Lumora.exe r" "bin/lumo_core.dll h" "bin/lumo_net.dll s" "res/skin/default/layout.xml h s r"
  "qenv52/app.xml r")
attributes_of() {  # relative path: the attribute letters Wine's attrib shows
  wine cmd /c attrib "$UPD_DIR_WIN\\${1//\//\\}" 2>/dev/null | tr -d '\r' | sed 's/[A-Z]:\\.*//; s/ //g'
}
for mark in "${marks[@]}"; do
  set -- $mark
  file=$1
  shift
  for flag in "$@"; do wine cmd /c attrib "+$flag" "$UPD_DIR_WIN\\${file//\//\\}" >/dev/null 2>&1; done
  echo "marked $file: $(attributes_of "$file")"
done
e2e_check "read-only is enforced for this user" sh -c "! (echo x >>'$UPD_DIR/bin/Lumora.exe') 2>/dev/null"
e2e_check "hidden and system are stored" sh -c "printf '%s' '$(attributes_of res/skin/default/layout.xml)' | grep -qx 'ASHR'"

rc=$(upd_run "$UPD_V1" 240) || { e2e_fail "the reinstall ended"; e2e_finish; }
e2e_check "reinstall: exit code 0 (was $rc)" test "$rc" = 0
log=$(find "$(e2e_drive_c)/users" -name install_log.log -exec cat {} + 2>/dev/null | iconv -f GBK -t UTF-8)
e2e_check "reinstall: no failure logged" sh -c "! printf '%s' \"\$0\" | grep -q '失败'" "$log"
e2e_check "reinstall: the payload exactly, no work folder" upd_tree_is v1
for mark in "${marks[@]}"; do
  set -- $mark
  e2e_check "$1: read-only, hidden and system cleared ($(attributes_of "$1"))" \
    sh -c "! printf '%s' '$(attributes_of "$1")' | grep -q '[RHS]'"
done
e2e_finish
