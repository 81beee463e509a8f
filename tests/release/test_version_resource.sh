#!/usr/bin/env bash
# The installer's version details, read twice: by Windows' own version API
# under Wine (what the file's properties show) and by our PE reader from the
# bytes. Both must give the product's fields; the manifest carries the same
# version and still asks for administrator rights. With "uninstaller" third,
# the same for UnInstall.exe and its own names.
#   test_version_resource.sh LumoraSetup.exe|UnInstall.exe file_version.exe [uninstaller]
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(realpath "${1:?installer}"); reader=${2:?file_version.exe}
failed=0
check() {  # description, command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failed=1; fi
}

description=Lumora安装程序 internal=LumoraSetup assembly=Taldo.Lumora.Setup
if [ "${3:-}" = uninstaller ]; then
  description=Lumora卸载程序 internal=UnInstall assembly=Taldo.Lumora.UnInstall
fi
expected=(
  "FixedFileVersion=2.7.9.8" "FixedProductVersion=2.7.9.8" "Translation=080404b0"
  "CompanyName=Taldo网络" "FileDescription=$description" "FileVersion=2.7.9.8" "InternalName=$internal"
  "OriginalFilename=$internal.exe" "ProductName=Lumora" "ProductVersion=2.7.9.8"
)
copyright='^LegalCopyright=Copyright © [0-9]{4} Taldo网络$'

windows=$("$repo/scripts/wine-run" "$reader" "Z:${exe//\//\\}" 2>/dev/null | tr -d '\r')
# Our reader prints "fixed FileVersion: x", "Translation: x" and "<table> Name: x".
ours=$(python3 "$repo/scripts/peinfo.py" version "$exe" |
  sed -E 's/^fixed (File|Product)Version: /Fixed\1Version=/; s/^Translation: /Translation=/; s/^[0-9a-f]{8} ([A-Za-z]+): /\1=/')

for reading in windows ours; do
  text=${!reading}
  for line in "${expected[@]}"; do
    check "$reading: $line" grep -qxF -- "$line" <<<"$text"
  done
  check "$reading: copyright line" grep -qE -- "$copyright" <<<"$text"
done

manifest=$(python3 "$repo/scripts/peinfo.py" extract "$exe" MANIFEST 1)
check "manifest: assembly version 2.7.9.8" grep -q "name=\"$assembly\" version=\"2.7.9.8\"" <<<"$manifest"
check "manifest: requireAdministrator" grep -q 'level="requireAdministrator"' <<<"$manifest"
check "manifest: per-monitor DPI aware" grep -q '<dpiAwareness[^>]*>PerMonitorV2, PerMonitor<' <<<"$manifest"

[ $failed = 0 ] && echo "version resource: passed" || echo "version resource: FAILED"
exit $failed
