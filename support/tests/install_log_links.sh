#!/usr/bin/env bash
# The install log against links: builds local-application-data folders in
# which one level (or the log file itself) is a symbolic link to a decoy, then
# runs the link tests under Wine, which presents such links as reparse points.
# Windows programs cannot make them here (CreateSymbolicLinkW makes nothing).
#   install_log_links.sh <install_log_link_tests.exe>
set -euo pipefail
tests_exe=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-log-links.XXXXXX")
trap 'rm -rf "$work"' EXIT

# decoy <case>: a folder outside the case holding a file of the log's name.
decoy() {
  mkdir -p "$work/decoys/$1"
  printf 'decoy %s\n' "$1" >"$work/decoys/$1/install_log.log"
}
# appdata <case> <levels below it that exist as plain folders>
appdata() {
  mkdir -p "$work/cases/$1/$2"
}

decoy appdata
mkdir -p "$work/decoys/appdata/Taldo/Lumora/Log"
mv "$work/decoys/appdata/install_log.log" "$work/decoys/appdata/Taldo/Lumora/Log/"
mkdir -p "$work/cases"
ln -s "$work/decoys/appdata" "$work/cases/appdata"

decoy taldo
mkdir -p "$work/decoys/taldo/Lumora/Log" "$work/cases/taldo"
mv "$work/decoys/taldo/install_log.log" "$work/decoys/taldo/Lumora/Log/"
ln -s "$work/decoys/taldo" "$work/cases/taldo/Taldo"

decoy lumora
mkdir -p "$work/decoys/lumora/Log"
mv "$work/decoys/lumora/install_log.log" "$work/decoys/lumora/Log/"
appdata lumora Taldo
ln -s "$work/decoys/lumora" "$work/cases/lumora/Taldo/Lumora"

decoy log
appdata log Taldo/Lumora
ln -s "$work/decoys/log" "$work/cases/log/Taldo/Lumora/Log"

decoy hardlink
appdata hardlink Taldo/Lumora/Log
ln "$work/decoys/hardlink/install_log.log" "$work/cases/hardlink/Taldo/Lumora/Log/install_log.log"

appdata plain Taldo/Lumora

export LUMORA_LOG_LINKS
LUMORA_LOG_LINKS="Z:$(tr / '\\' <<<"$work")"
"$repo/scripts/wine-run" "$tests_exe"
