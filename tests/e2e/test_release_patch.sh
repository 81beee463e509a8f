#!/usr/bin/env bash
# The release folder with patches (scripts/make-dist --patch-from, as `make
# release` runs it with LUMORA_PATCH_FROM): the small release's installer
# signed, and one signed patch installer from version 1, named by both
# versions and, the versions being equal, by both payload hashes, listed in
# SHA256SUMS. The signed patch installer then updates an installed version 1
# under Wine to exactly the small release.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
. "$(dirname "$0")/update_helpers.sh"
. "$(dirname "$0")/patch_helpers.sh"
work=$(dirname "$LUMORA_WINEPREFIX")
dist=$work/dist
keys=$work/keys

LUMORA_SIGN_THROWAWAY_DIR=$keys "$E2E_REPO/scripts/make-dist" "$PAT_SMALL" "$dist" --patch-from "$UPD_V1" \
  >"$work/make-dist.log" 2>&1
e2e_check "make-dist made the release folder with a patch" test $? = 0
cat "$work/make-dist.log"
read -r v1 h1 v2 h2 <<<"$("$E2E_REPO/scripts/make-patch" --describe "$UPD_V1" "$PAT_SMALL")"
name=LumoraPatch-$v1.$h1-to-$v2.$h2.exe
listing=$(cd "$dist" 2>/dev/null && LC_ALL=C ls | tr '\n' ' ')
e2e_check "dist holds the installer, the patch $name, notices and sums ($listing)" test "$listing" = \
  "$name LumoraSetup.exe SHA256SUMS THIRD-PARTY-NOTICES.txt "
e2e_check "the two payload hashes differ" test "$h1" != "$h2"
e2e_check "osslsigncode verify passes for the patch" \
  bash -c "osslsigncode verify -CAfile '$keys/ca.pem' -in '$dist/$name' >'$work/verify.log' 2>&1"
e2e_check "SHA256SUMS lists the patch" grep -q "  $name\$" "$dist/SHA256SUMS"
e2e_check "SHA256SUMS holds" bash -c "cd '$dist' && sha256sum --quiet -c SHA256SUMS"

upd_install_version_one || { e2e_fail "version 1 installed"; e2e_finish; }
rc=$(upd_run "$dist/$name" 240) || { e2e_fail "the signed patch installer ended"; e2e_finish; }
e2e_check "signed patch: exit code 0 (was $rc)" test "$rc" = 0
e2e_check "exactly the small release is installed, no work folder" upd_tree_is small
e2e_finish
