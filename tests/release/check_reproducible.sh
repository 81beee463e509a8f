#!/usr/bin/env bash
# `make release-check`: the same commit, built twice by `scripts/release` in
# two fresh clones at different paths, at different times, with a different
# umask and time zone, must give a byte-identical installer (the unsigned
# build output: the signature holds a signing time and, in a demo release, a
# key made for the run). Also checks that the build takes its times from
# SOURCE_DATE_EPOCH (the commit time): the PE time stamp and every archive
# entry. Takes two full release builds (minutes); not part of `make test`.
#
# It builds the committed HEAD: changes not committed are not in the clones.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
deps=${LUMORA_DEPS_DIR:-$repo/.deps}
[ -d "$deps/src" ] || { echo "release-check: no dependency sources in $deps (run scripts/setup)" >&2; exit 1; }
work=$(mktemp -d /tmp/lumora-release-check-XXXXXX)
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
commit=$(git -C "$repo" rev-parse HEAD)
epoch=$(git -C "$repo" log -1 --format=%ct)
failed=0
check() {  # description, command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failed=1; fi
}

build_in() {  # folder umask time-zone
  local dir=$1
  git clone -q "$repo" "$dir" && git -C "$dir" checkout -q "$commit" || return 1
  mkdir -p "$dir/.deps" && cp -a "$deps/src" "$dir/.deps/" || return 1
  echo "release-check: building $commit in $dir (umask $2, TZ=$3), $(date -u +%H:%M:%S)"
  (
    cd "$dir" && umask "$2" &&
      env -u LUMORA_DEPS_DIR -u SOURCE_DATE_EPOCH -u LUMORA_STATS_BASE_URL -u LUMORA_FEATURES_URL \
        -u LUMORA_CLIENT_DIR -u LUMORA_SITE_DIR -u LUMORA_CLIENT_ARCHIVE -u LUMORA_SITE_ARCHIVE \
        -u LUMORA_PARTNERS -u LUMORA_SIGN_PKCS12 -u LUMORA_SIGN_CERT -u LUMORA_SIGN_KEY \
        TZ="$3" nice scripts/release
  ) >"$dir.log" 2>&1 || { echo "release-check: the build in $dir failed:"; tail -30 "$dir.log"; return 1; }
}

one=$work/one/src
two=$work/second-build/with/a/longer/path/src
build_in "$one" 022 UTC || exit 1
sleep 2  # a later second, whatever the build time
build_in "$two" 002 Asia/Shanghai || exit 1

out=build/release
hash_one=$(sha256sum <"$one/$out/LumoraSetup.exe" | cut -d' ' -f1)
hash_two=$(sha256sum <"$two/$out/LumoraSetup.exe" | cut -d' ' -f1)
echo "LumoraSetup.exe, first build:  $hash_one"
echo "LumoraSetup.exe, second build: $hash_two"
check "the two installers are byte-identical" test "$hash_one" = "$hash_two"
if [ "$hash_one" != "$hash_two" ]; then
  for f in resources/client.7z resources/site.7z resources/skin.zip resources/third_party_notices.txt \
    resources/installer.manifest generated/lumora_version.h payload/recorder.exe; do
    cmp -s "$one/$out/$f" "$two/$out/$f" || echo "  differs: $f"
  done
fi
check "dist/ notices are identical" cmp -s "$one/dist/THIRD-PARTY-NOTICES.txt" "$two/dist/THIRD-PARTY-NOTICES.txt"

# SOURCE_DATE_EPOCH (here the commit time) is the time the build writes.
stamp=$(python3 "$repo/scripts/peinfo.py" header "$one/$out/LumoraSetup.exe" | sed -n 's/^timestamp: //p')
check "PE time stamp is SOURCE_DATE_EPOCH ($epoch)" test "$stamp" = "$epoch"
when=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
for archive in client.7z site.7z; do
  times=$(TZ=UTC 7z l -slt "$one/$out/resources/$archive" | sed -n 's/^Modified = \(.\{19\}\).*/\1/p' | sort -u)
  check "every entry of $archive is dated $when" test "$times" = "$when"
done
zip_times=$(python3 -c "import sys, zipfile
print(sorted({i.date_time for i in zipfile.ZipFile(sys.argv[1]).infolist()}))" "$one/$out/resources/skin.zip")
want=$(python3 -c "import time; print([tuple(time.gmtime($epoch)[:5]) + (time.gmtime($epoch)[5] // 2 * 2,)])")
check "every entry of skin.zip is dated $when" test "$zip_times" = "$want"

[ $failed = 0 ] && echo "release-check: passed" || echo "release-check: FAILED"
exit $failed
