#!/usr/bin/env bash
# Solid block size against unpack time (not a test): packs the benchmark's
# client tree (made by run_install_bench.sh) with each -ms size, as the build
# packs a payload, and prints for each the packed size, the number of solid
# blocks, the best wall time of the installer's extraction alone (under Wine,
# writing the files, and writing nothing) and its peak private memory. The
# block size the build uses (payload/CMakeLists.txt) was chosen from this.
#
#   bench/block_sizes.sh [rounds] [sizes...]     (default: 3; 8m 16m 32m 64m 128m on)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
rounds=${1:-3}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(8m 16m 32m 64m 128m on)
bench=$repo/build/bench
data=${LUMORA_BENCH_DATA:-$bench/data}
export LUMORA_WINEPREFIX=$bench/prefix
[ -d "$data/client" ] || { echo "run bench/run_install_bench.sh first (it makes the trees)"; exit 1; }
cmake --build --preset win32 --target lumora_unpack >/dev/null
unpack=$repo/build/win32/engine/lumora_unpack.exe
winpath() { echo "Z:${1//\//\\}"; }
measure() { python3 "$repo/bench/measure.py" "$bench/measure.out" "$@"; cat "$bench/measure.out"; }
mkdir -p "$bench/sizes"
scripts/wine-run cmd /c exit >/dev/null 2>&1
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %10s %7s %12s %14s %13s\n' "-ms" "packed MB" "blocks" "unpack (s)" "no writes (s)" "private (MB)"
for size in "${sizes[@]}"; do
  archive=$bench/sizes/client-$size.7z
  if [ ! -f "$archive" ]; then
    python3 cmake/reproducible_pack.py 7z 0 "$archive" "$data/client" --in-place -t7z -m0=lzma2 -mf=BCJ "-ms=$size" >/dev/null
  fi
  blocks=$(7z l -slt "$archive" | awk '/^Block = [0-9]/{b[$3]=1} END{print length(b)}')
  wall=; quiet=; private=0
  for _ in $(seq 1 "$rounds"); do
    rm -rf "$LUMORA_WINEPREFIX/drive_c/bench/sizes"; sync
    read -r t _ a <<<"$(measure scripts/wine-run "$unpack" "$(winpath "$archive")" 'C:\bench\sizes')"
    if [ -z "$wall" ] || awk -v a="$t" -v b="$wall" 'BEGIN{exit !(a < b)}'; then wall=$t; fi
    private=$(awk -v a="$a" -v b="$private" 'BEGIN{print (a > b ? a : b)}')
    read -r t _ _ <<<"$(measure scripts/wine-run "$unpack" --decode-only "$(winpath "$archive")" 'C:\bench\sizes')"
    if [ -z "$quiet" ] || awk -v a="$t" -v b="$quiet" 'BEGIN{exit !(a < b)}'; then quiet=$t; fi
  done
  printf '%-6s %10.1f %7s %12s %14s %13.0f\n' "$size" "$(du -k "$archive" | awk '{print $1 / 1024}')" "$blocks" \
    "$wall" "$quiet" "$private"
done
rm -rf "$LUMORA_WINEPREFIX/drive_c/bench/sizes"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
