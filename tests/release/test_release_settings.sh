#!/usr/bin/env bash
# A release refuses statistics and new-features URLs that would ship wrong,
# at configure time. The cases run the check the release configure runs
# (cmake/ReleaseSettings.cmake in script mode); the last one configures a
# release without the URLs and must stop before anything is built.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
failed=0

# kind | demo | url | expected: "accepted" or a part of the refusal
cases=(
  "stats||http://stats.taldo-lumora.cn/|accepted"
  "stats||https://stats.taldo-lumora.cn:8443/api/|accepted"
  "features||https://www.taldo-lumora.cn/update.html?from=setup|accepted"
  "stats|||is required"
  "features|||is required"
  "stats||ftp://stats.taldo-lumora.cn/|must be an http:// or https:// URL"
  "stats||stats.taldo-lumora.cn/|must be an http:// or https:// URL"
  "stats||http://stats.taldo-lumora.cn|must end with \"/\""
  "stats||http://stats.taldo-lumora.cn/v1?x=1/|must end with \"/\""
  "stats||http://stats.taldo-lumora.cn:0/|port out of range"
  "stats||http://127.0.0.1:80/|loopback"
  "stats||http://LOCALHOST/|loopback"
  "stats||http://2130706433/|loopback"
  "features||http://0.0.0.0/update.html|loopback"
  "features||http://www.lumora.example/update.html|reserved example host"
  "features||https://example.com/update.html|reserved example host"
  "stats||http://stats.lumora.test/|reserved example host"
  "stats||http://stats.taldo-lumora.cn/a\"b/|characters that do not belong"
  "features||http://www.taldo-lumora.cn/a b.html|characters that do not belong"
  "stats|ON|http://127.0.0.1:80/|accepted"
  "features|ON|http://www.lumora.example/update.html|accepted"
  "features|ON|file:///update.html|must be an http:// or https:// URL"
)
for case in "${cases[@]}"; do
  IFS='|' read -r kind demo url expected <<<"$case"
  output=$(cmake -DKIND="$kind" -DURL="$url" -DDEMO="$demo" -P "$repo/cmake/ReleaseSettings.cmake" 2>&1)
  status=$?
  if [ "$expected" = accepted ]; then
    ok=$([ $status = 0 ] && echo 1)
  else
    ok=$([ $status != 0 ] && grep -qF -- "$expected" <<<"$output" && echo 1)
  fi
  if [ "$ok" = 1 ]; then
    echo "ok: $kind ${demo:+(demo) }[$url] -> $expected"
  else
    echo "FAIL: $kind ${demo:+(demo) }[$url]: expected $expected, got status $status:"
    sed 's/^/    /' <<<"$output"
    failed=1
  fi
done

# The demo host check warns loudly when it lets a URL through.
output=$(cmake -DKIND=stats -DURL=http://127.0.0.1:80/ -DDEMO=ON -P "$repo/cmake/ReleaseSettings.cmake" 2>&1)
if grep -q "DEMO RELEASE" <<<"$output"; then echo "ok: demo mode says so"; else echo "FAIL: demo mode silent"; failed=1; fi

# A real release configure without the URLs stops at once.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
output=$(env -u LUMORA_STATS_BASE_URL -u LUMORA_FEATURES_URL cmake -S "$repo" -B "$work/build" -G Ninja \
  --toolchain "$repo/cmake/mingw-i686.cmake" -DLUMORA_RELEASE=ON 2>&1)
status=$?
if [ $status != 0 ] && grep -q "LUMORA_STATS_BASE_URL is required" <<<"$output" && [ ! -e "$work/build/build.ninja" ]; then
  echo "ok: release configure without URLs refused"
else
  echo "FAIL: release configure without URLs (status $status):"; sed 's/^/    /' <<<"$output" | tail -20
  failed=1
fi

[ $failed = 0 ] && echo "release settings: passed" || echo "release settings: FAILED"
exit $failed
