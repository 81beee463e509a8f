#!/usr/bin/env bash
# The release folder (scripts/make-dist, as `make release` runs it) from the
# built installer: signed once with a certificate made here, partner copies
# that are byte copies and verify as well, payload and notices untouched by
# the signature, partner lists with mistakes refused. Then a partner copy
# installs under Wine as the site and tags of its own name.
. "$(dirname "$0")/lib.sh"
exe=$(realpath "${1:?path of LumoraSetup.exe}")
e2e_init
. "$(dirname "$0")/install_helpers.sh"
work=$(dirname "$LUMORA_WINEPREFIX")
dist=$work/dist
keys=$work/keys
peinfo() { python3 "$E2E_REPO/scripts/peinfo.py" "$@"; }
verify() { osslsigncode verify -CAfile "$keys/ca.pem" -in "$1" >"$work/verify.log" 2>&1; }

printf '# partners\nqenv52  1001  2002\n\nmifa 7 42   # second\n' >"$work/partners.txt"
LUMORA_SIGN_THROWAWAY_DIR=$keys "$E2E_REPO/scripts/make-dist" "$exe" "$dist" "$work/partners.txt" \
  >"$work/make-dist.log" 2>&1
e2e_check "make-dist made the release folder" test $? = 0
cat "$work/make-dist.log"
listing=$(cd "$dist" 2>/dev/null && LC_ALL=C ls | tr '\n' ' ')
e2e_check "dist holds the signed installer, two copies, notices and sums ($listing)" test "$listing" = \
  "LumoraSetup.exe SHA256SUMS THIRD-PARTY-NOTICES.txt mifa_7_42.exe qenv52_1001_2002.exe "

# The signature.
e2e_check "osslsigncode verify passes for LumoraSetup.exe" verify "$dist/LumoraSetup.exe"
e2e_check "osslsigncode verify passes for qenv52_1001_2002.exe" verify "$dist/qenv52_1001_2002.exe"
e2e_check "the partner copy is a byte copy" cmp -s "$dist/LumoraSetup.exe" "$dist/qenv52_1001_2002.exe"
e2e_check "the signature names the test certificate" grep -q "CN=Lumora throw-away code signing" "$work/verify.log"
cp "$dist/qenv52_1001_2002.exe" "$work/tampered.exe"
offset=$(python3 -c "import sys; sys.path.insert(0, '$E2E_REPO/scripts'); import peinfo
print([r[4] for r in peinfo.PeFile('$work/tampered.exe').resources() if r[0] == 'INSTALLSOFT'][0] + 1000)")
printf '\xff' | dd of="$work/tampered.exe" bs=1 seek="$offset" conv=notrunc status=none
e2e_check "a copy changed in its payload fails verification" bash -c "! osslsigncode verify -CAfile '$keys/ca.pem' \
  -in '$work/tampered.exe' >/dev/null 2>&1"

# What the signature must leave alone, and what comes with it.
for id in 140:client 143:site; do
  e2e_check "INSTALLSOFT ${id%%:*} of the signed copy equals ${id#*:}.7z" \
    cmp -s <(peinfo extract "$dist/qenv52_1001_2002.exe" INSTALLSOFT "${id%%:*}") "$E2E_BUILD/resources/${id#*:}.7z"
done
e2e_check "version resource readable after signing" \
  bash -c "python3 '$E2E_REPO/scripts/peinfo.py' version '$dist/mifa_7_42.exe' | grep -qx '080404b0 ProductVersion: 2.7.9.8'"
e2e_check "THIRD-PARTY-NOTICES.txt is the NOTICES resource" \
  cmp -s <(peinfo extract "$dist/LumoraSetup.exe" NOTICES 150) "$dist/THIRD-PARTY-NOTICES.txt"
for heading in "LZMA SDK is written and placed in the public domain" "Copyright (c) 2010, Google Inc." \
  "Additional IP Rights Grant (Patents)" "ALTERNATIVE A - MIT License"; do
  e2e_check "notices hold \"$heading\"" grep -qF "$heading" "$dist/THIRD-PARTY-NOTICES.txt"
done
e2e_check "SHA256SUMS checks" bash -c "cd '$dist' && sha256sum --quiet -c SHA256SUMS"

# The same with a PKCS#12 file and its password; a wrong password signs nothing.
echo "pkcs12-secret" >"$work/pass"
openssl pkcs12 -export -inkey "$keys/signing-key.pem" -in "$keys/signing.pem" -certfile "$keys/ca.pem" \
  -passout "file:$work/pass" -out "$work/signing.p12"
LUMORA_SIGN_PKCS12=$work/signing.p12 LUMORA_SIGN_PASSWORD_FILE=$work/pass \
  "$E2E_REPO/scripts/make-dist" "$exe" "$work/dist-p12" >/dev/null 2>&1
e2e_check "signed from a PKCS#12 file, verified" verify "$work/dist-p12/LumoraSetup.exe"
echo "wrong" >"$work/wrong"
LUMORA_SIGN_PKCS12=$work/signing.p12 LUMORA_SIGN_PASSWORD_FILE=$work/wrong \
  "$E2E_REPO/scripts/make-dist" "$exe" "$work/dist-wrong" >/dev/null 2>&1
e2e_check "a wrong PKCS#12 password fails the release" test $? != 0 -a ! -e "$work/dist-wrong/LumoraSetup.exe"

# Partner lists with mistakes: refused before anything is signed.
bad_lists=(
  "nosuch 1 2|no folder \"nosuch\""
  "qenv52 1001|expected \"site partner referral\""
  "qenv52 10_01 2|may hold only letters"
  "qenv52 1001 2(1)|may hold only letters"
  "sites 1 2|no folder \"sites\""
  "qenv52 1 2\nQENV52 1 2|already made"
)
for case in "${bad_lists[@]}"; do
  printf "${case%%|*}\n" >"$work/bad.txt"
  LUMORA_SIGN_THROWAWAY_DIR=$keys "$E2E_REPO/scripts/make-dist" "$exe" "$work/dist-bad" "$work/bad.txt" \
    >"$work/bad.log" 2>&1
  status=$?
  e2e_check "partner list [${case%%|*}] refused: ${case#*|}" \
    bash -c "[ $status = 1 ] && grep -qF -- '${case#*|}' '$work/bad.log' && [ ! -e '$work/dist-bad' ]"
done

# The partner copy installs as its site, unattended (update mode).
inst_register_browser
inst_set_install_dir 'C:\Apps\Lumora'
mkdir -p "$(e2e_drive_c)/dl"
cp "$dist/qenv52_1001_2002.exe" "$(e2e_drive_c)/dl/"
e2e_start_app 'C:\dl\qenv52_1001_2002.exe' '/D=C:\Apps\Lumora'
rc=$(e2e_wait_exit 240) || { e2e_fail "the signed partner copy ended by itself"; e2e_finish; }
e2e_check "exit code 0 (was $rc)" test "$rc" = 0
e2e_check "files of both archives are installed" inst_payload_installed "$(e2e_drive_c)/Apps/Lumora"
value() {  # key name -> data
  e2e_reg_query "$1" /v "$2" | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
site_key='HKCU\Software\Taldo\nqchat\qenv'
product_key='HKCU\Software\Taldo\Lumora\lumo'
e2e_check "site key: tuipartner 1001" test "$(value "$site_key" tuipartner)" = 1001
e2e_check "site key: intronum 2002" test "$(value "$site_key" intronum)" = 2002
e2e_check "site key: InstallDir" test "$(value "$site_key" InstallDir)" = 'C:\Apps\Lumora'
e2e_check "product key: tuipartner 1001, intronum 2002" \
  test "$(value "$product_key" tuipartner)/$(value "$product_key" intronum)" = 1001/2002
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\qenv52'
e2e_check "uninstall entry of the site qenv52, version 2.7.9.8" test "$(value "$uninstall" DisplayVersion)" = 2.7.9.8
e2e_check "its UninstallString is the quoted uninstaller" \
  test "$(value "$uninstall" UninstallString)" = '"C:\Apps\Lumora\qenv52\UnInstall.exe"'
e2e_check "its DisplayIcon is the uninstaller, unquoted" \
  test "$(value "$uninstall" DisplayIcon)" = 'C:\Apps\Lumora\qenv52\UnInstall.exe'
e2e_wait_for 20 sh -c "find '$(e2e_drive_c)/users' -name lumora-recorder.log | grep -q ." || true
log=$(inst_recorder_log)
e2e_check "the site's program was started" sh -c "printf '%s' \"\$0\" | grep -qi 'Apps.Lumora.qenv52.qenv52.exe'" "$log"
e2e_finish
