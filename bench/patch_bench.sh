#!/usr/bin/env bash
# Patch benchmark (not a test; bench/run_install_bench.sh ends with it). On the
# benchmark payload (bench/make_bench_payload.py, packed in blocks as a release
# build packs it) and a "small release" of it (tests/e2e/make_small_release.py:
# a tenth of the client files edited, one added, one removed, the site package
# changed): the patch installer scripts/make-patch makes from the one to the
# other, against the full installer of the small release. Both run as
# unattended updates ("/D=") over the same installed version 1, under Wine;
# prints their wall time (best of the rounds) and peak private memory, the
# ratios and the memory bound (largest old file + largest new file + 64 MB),
# and checks that both leave exactly the small release.
#
#   bench/patch_bench.sh [rounds]      (from the repository; default 3)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
rounds=${1:-3}
bench=$repo/build/bench
data=${LUMORA_BENCH_DATA:-$bench/data}
small=$bench/small
export LUMORA_WINEPREFIX=$bench/prefix
measure() { python3 "$repo/bench/measure.py" "$bench/measure.out" "$@"; cat "$bench/measure.out"; }
mkdir -p "$data" "$small"

# --- version 1: the benchmark payload in blocks (as run_install_bench.sh builds it)
if [ ! -f "$data/trees.stamp" ]; then
  echo "making the payload trees..."
  cmake --build --preset win32 --target LumoraSetup >/dev/null
  python3 bench/make_bench_payload.py "$data/client" "$data/site" \
    build/win32/LumoraSetup.exe /usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++.a \
    /usr/lib/gcc/i686-w64-mingw32/12-posix/libgcc.a
  touch "$data/trees.stamp"
fi
build_installer() {  # target folder, cmake payload arguments...
  local out=$1
  shift
  cmake --preset win32 -B "$bench/build" "$@" >/dev/null
  cmake --build "$bench/build" --target LumoraSetup lumora_recorder >/dev/null
  mkdir -p "$out"
  cp "$bench/build/LumoraSetup.exe" "$bench/build/resources/client.7z" "$bench/build/resources/site.7z" "$out/"
}
# (built each time: version 1 must be this program too, or the two updates
# would start from different installs)
echo "building the version 1 installer..."
build_installer "$bench/blocks" -DLUMORA_CLIENT_DIR="$data/client" -DLUMORA_SITE_DIR="$data/site" \
  -DLUMORA_CLIENT_ARCHIVE= -DLUMORA_SITE_ARCHIVE=

# --- the small release and its two installers --------------------------------
echo "making the small release..."
python3 tests/e2e/make_small_release.py "$bench/blocks/client.7z" "$bench/blocks/site.7z" "$small/work" \
  "$small/work/client.7z" "$small/work/site.7z" "$small/removed.txt" >/dev/null
echo "building its full installer..."
build_installer "$small" -DLUMORA_CLIENT_ARCHIVE="$small/work/client.7z" -DLUMORA_SITE_ARCHIVE="$small/work/site.7z" \
  -DLUMORA_CLIENT_DIR= -DLUMORA_SITE_DIR=
echo "making the patch installer..."
start=$(date +%s%N)
scripts/make-patch "$bench/blocks/LumoraSetup.exe" "$small/LumoraSetup.exe" "$small/LumoraPatch.exe"
make_seconds=$(( ($(date +%s%N) - start) / 1000000 ))e-3
patch_resource=$(python3 scripts/peinfo.py resources "$small/LumoraPatch.exe" |
  awk '$1 == "INSTALLSOFT" && $2 == 145 {print $5}')

# The reference trees and the memory bound.
for v in v1 small; do
  from=$bench/blocks
  [ $v = small ] && from=$small
  rm -rf "$bench/reference-$v"
  mkdir -p "$bench/reference-$v"
  7z x -bd -bso0 -bsp0 -o"$bench/reference-$v" "$from/site.7z"
  7z x -bd -bso0 -bsp0 -aoa -o"$bench/reference-$v" "$from/client.7z"
done
largest() { find "$1" -type f -printf '%s\n' | sort -n | tail -1; }
bound=$(( ($(largest "$bench/reference-v1") + $(largest "$bench/reference-small")) / 1048576 + 64 ))

# --- runs ----------------------------------------------------------------------
drive=$LUMORA_WINEPREFIX/drive_c
scripts/wine-run cmd /c exit >/dev/null 2>&1
scripts/wine-run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
scripts/wine-run reg add 'HKCU\Software\Taldo\Lumora\lumo' /v InstallDir /t REG_SZ /d 'C:\bench\ours' /f >/dev/null 2>&1
mkdir -p "$drive/bench"
cp "$bench/build/payload/recorder.exe" "$drive/bench/browser.exe"
scripts/wine-run reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\IEXPLORE.EXE' /ve /t REG_SZ \
  /d 'C:\bench\browser.exe' /f >/dev/null 2>&1
cp "$bench/blocks/LumoraSetup.exe" "$drive/bench/LumoraSetup-v1.exe"
cp "$small/LumoraSetup.exe" "$drive/bench/LumoraSetup-small.exe"
cp "$small/LumoraPatch.exe" "$drive/bench/LumoraPatch.exe"

echo "installing version 1..."
rm -rf "$drive/bench/ours"
scripts/wine-run 'C:\bench\LumoraSetup-v1.exe' '/D=' >/dev/null 2>&1
[ -z "$(diff -rq -x install.rec "$bench/reference-v1" "$drive/bench/ours" | grep -vx "Only in $drive/bench/ours: bin")" ] ||
  { echo "version 1 did not install exactly"; exit 1; }
rm -rf "$bench/v1-installed"
cp -a "$drive/bench/ours" "$bench/v1-installed"
back_to_v1() { rm -rf "$drive/bench/ours"; cp -a "$bench/v1-installed" "$drive/bench/ours"; sync; }

# run_pair label v1.exe v2.exe patch.exe reference: rounds of the full update
# and the patch over the installed v1, into runs[label-full] and runs[label-patch].
declare -A runs
exact=yes
for round in $(seq 1 "$rounds"); do
  for subject in full patch; do
    back_to_v1
    exe='C:\bench\LumoraSetup-small.exe'
    [ $subject = patch ] && exe='C:\bench\LumoraPatch.exe'
    runs[$subject]+="$(measure scripts/wine-run "$exe" '/D=')"$'\n'
    # install.rec: the install's own records, not in the payload (bin\ holds
    # one even where the payload has no bin\)
    differences=$(diff -rq -x install.rec "$bench/reference-small" "$drive/bench/ours" |
      grep -vx "Only in $drive/bench/ours: bin" || true)
    [ -z "$differences" ] || exact="NO ($subject, round $round: $(echo "$differences" | head -1))"
  done
done
best() { printf '%s' "${runs[$1]}" | awk 'NF==3{ if (!t || $1 < t) t=$1; if ($2 > r) r=$2; if ($3 > a) a=$3 } END{ print t, r, a }'; }

read -r tf mf af <<<"$(best full)"
read -r tp mp ap <<<"$(best patch)"
full_size=$(stat -c %s "$small/LumoraSetup.exe")
patch_size=$(stat -c %s "$small/LumoraPatch.exe")
archives=$(( $(stat -c %s "$small/client.7z") + $(stat -c %s "$small/site.7z") ))
files=$(find "$bench/reference-small" -type f | wc -l)
echo
echo "--- small release: $files files, $(cat "$small/removed.txt" | head -1) removed; $rounds rounds, best wall time"
printf '%-40s %9s %14s %16s\n' "run (update over version 1, /D=)" "wall (s)" "peak RSS (MB)" "private (MB)"
printf '%-40s %9s %14s %16s\n' "full installer of the small release" "$tf" "$mf" "$af"
printf '%-40s %9s %14s %16s\n' "patch installer" "$tp" "$mp" "$ap"
awk -v p="$patch_size" -v f="$full_size" -v r="$patch_resource" -v a="$archives" -v tp="$tp" -v tf="$tf" \
    -v ap="$ap" -v b="$bound" -v m="$make_seconds" 'BEGIN{
  printf "patch installer %d bytes / full installer %d bytes: %.3f (target <= 0.10); patch resource / archives: %.3f\n", p, f, p/f, r/a
  printf "apply time / full update time: %.2f (target <= 1.0)\n", tp/tf
  printf "patch private memory peak %.0f MB; bound: largest old file + largest new file + 64 MB = %d MB\n", ap, b
  printf "make-patch took %.1f s\n", m }'
echo "both leave exactly the small release (the removed file gone): $exact"

# --- one large file: what the patch holds in memory -----------------------------
# The demo client with a 96 MB file of x86 code and data (the MinGW-w64 i686
# libraries of this machine, end to end, as a large DLL would be), and the
# same with small edits in that file; installers made from the demo
# installer's program (bench/with_payload.py), packed as the build packs.
# Memory is the point here: the rebuilt file is held whole, the installed one
# only mapped.
large=$bench/large
rm -rf "$large"
mkdir -p "$large/v1" "$large/v2"
demo=$repo/build/win32
7z x -bd -bso0 -bsp0 -o"$large/v1" "$demo/resources/client.7z"
python3 - "$large" <<'PY'
import os, shutil, sys
large = sys.argv[1]
parts, total = [], 0
for root in ("/usr/i686-w64-mingw32/lib", "/usr/lib/gcc/i686-w64-mingw32"):
    for folder, dirs, names in sorted(os.walk(root)):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(folder, name)
            if total < 96 << 20 and os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    parts.append(f.read())
                total += len(parts[-1])
old = b"".join(parts)[:96 << 20]
new = bytearray(old)
for at in (1 << 20, 40 << 20, 90 << 20):
    new[at:at + 16] = b"small release..."
new[50 << 20:50 << 20] = b"inserted" * 1000
os.makedirs(os.path.join(large, "v1", "res", "large"), exist_ok=True)
with open(os.path.join(large, "v1", "res", "large", "model.bin"), "wb") as f:
    f.write(old)
shutil.copytree(os.path.join(large, "v1"), os.path.join(large, "v2"), dirs_exist_ok=True)
with open(os.path.join(large, "v2", "res", "large", "model.bin"), "wb") as f:
    f.write(new)
PY
for v in v1 v2; do
  (cd "$large/$v" && 7z a -t7z -m0=lzma2 -mf=BCJ -ms=32m -mmt=2 -bd -bso0 -bsp0 "$large/client-$v.7z" ./*)
  python3 bench/with_payload.py "$demo/LumoraSetup.exe" "$large/client-$v.7z" "$demo/resources/site.7z" \
    "$drive/bench/Large-$v.exe"
done
start=$(date +%s%N)
scripts/make-patch "$drive/bench/Large-v1.exe" "$drive/bench/Large-v2.exe" "$drive/bench/LargePatch.exe"
large_make=$(( ($(date +%s%N) - start) / 1000000 ))e-3
rm -rf "$drive/bench/ours"
scripts/wine-run 'C:\bench\Large-v1.exe' '/D=' >/dev/null 2>&1
rm -rf "$bench/large-installed"
cp -a "$drive/bench/ours" "$bench/large-installed"
large_exact=yes
for round in $(seq 1 "$rounds"); do
  for subject in full patch; do
    rm -rf "$drive/bench/ours"; cp -a "$bench/large-installed" "$drive/bench/ours"; sync
    exe='C:\bench\Large-v2.exe'
    [ $subject = patch ] && exe='C:\bench\LargePatch.exe'
    runs[large-$subject]+="$(measure scripts/wine-run "$exe" '/D=')"$'\n'
    cmp -s "$large/v2/res/large/model.bin" "$drive/bench/ours/res/large/model.bin" || large_exact="NO ($subject)"
  done
done
LUMORA_WINEPREFIX=$LUMORA_WINEPREFIX scripts/wine-stop >/dev/null 2>&1 || true
read -r tf mf af <<<"$(best large-full)"
read -r tp mp ap <<<"$(best large-patch)"
echo
echo "--- one 96 MB file of x86 code changed by small edits (demo client besides); $rounds rounds"
printf '%-40s %9s %14s %16s\n' "run (update over version 1, /D=)" "wall (s)" "peak RSS (MB)" "private (MB)"
printf '%-40s %9s %14s %16s\n' "full installer" "$tf" "$mf" "$af"
printf '%-40s %9s %14s %16s\n' "patch installer" "$tp" "$mp" "$ap"
awk -v p="$(stat -c %s "$drive/bench/LargePatch.exe")" -v f="$(stat -c %s "$drive/bench/Large-v2.exe")" \
    -v tp="$tp" -v tf="$tf" -v ap="$ap" -v m="$large_make" 'BEGIN{
  printf "patch installer / full installer: %.3f; apply time / full update time: %.2f\n", p/f, tp/tf
  printf "patch private memory peak %.0f MB; bound: 96 + 96 + 64 = 256 MB\n", ap
  printf "make-patch took %.1f s\n", m }'
echo "the large file is the new one after both: $large_exact"
