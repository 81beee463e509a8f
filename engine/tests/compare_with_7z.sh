#!/usr/bin/env bash
# Unpacks the embedded payload archives with our extraction (under Wine) and
# with `7z x`, and requires byte-identical trees and one progress message per
# entry, folders included.
# Arguments: <repo> <lumora_unpack.exe> <archive>...
set -euo pipefail
repo=$1 tool=$2
shift 2
work=$(mktemp -d /tmp/lumora-compare.XXXXXX)
trap 'rm -rf "$work"' EXIT
winpath() { echo "Z:${1//\//\\}"; }

for archive in "$@"; do
  name=$(basename "$archive" .7z)
  7z x -bd -bso0 -bsp0 "-o$work/$name.ref" "$archive"
  entries=$(7z l -slt "$archive" | grep -c '^Path = ' || true)
  entries=$((entries - 1))   # the first "Path =" names the archive itself
  out=$("$repo/scripts/wine-run" "$tool" "$(winpath "$archive")" "$(winpath "$work/$name.ours")" | tr -d '\r')
  echo "$name: $out (7z lists $entries entries)"
  [ "$out" = "entries $entries result 0 messages ok" ] || { echo "FAIL: $name"; exit 1; }
  diff -r "$work/$name.ref" "$work/$name.ours" || { echo "FAIL: $name differs from 7z x"; exit 1; }
done
echo "identical to 7z x"
