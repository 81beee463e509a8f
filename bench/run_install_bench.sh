#!/usr/bin/env bash
# Install benchmark (not a test). Builds a large payload (about 50 MB and
# 10 MB packed, thousands of entries: text, x86 code, incompressible data)
# and embeds it in installer builds of their own, packed two ways:
#   blocks  by the build itself from the trees (-DLUMORA_CLIENT_DIR/SITE_DIR),
#           with the project's packing flags: what a release build embeds;
#   single  each tree as ONE solid block (`7z a -ms=on`), as a release
#           engineer who ignored the README would pack it.
# For each, installs unattended under Wine and prints wall time and peak
# memory (private: the process's anonymous memory, sampled) beside references
# measured in the same run on the same trees:
# `7z x` of the same archives, an NSIS installer (SetCompressor /SOLID lzma)
# run silently under the same Wine, and the LZMA SDK's own decoding loop over
# the same archives in the same Wine, writing nothing (bench/driver/sdk_decode).
# Also: the window's own share (the installer with the small demo payload),
# the extraction with an output that writes nothing, and what the temporary
# archive copies the installer no longer makes would cost here. Then the patch
# rows (bench/patch_bench.sh): a patch installer for a small release against
# its full installer, as updates.
#
#   bench/run_install_bench.sh [rounds]      (from the repository; default 3)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
rounds=${1:-3}
bench=$repo/build/bench
data=${LUMORA_BENCH_DATA:-$bench/data}   # the generated trees (may be shared between checkouts)
export LUMORA_WINEPREFIX=$bench/prefix
measure() { python3 "$repo/bench/measure.py" "$bench/measure.out" "$@"; cat "$bench/measure.out"; }
winpath() { echo "Z:${1//\//\\}"; }

command -v makensis >/dev/null || { apt-get install -y nsis >/dev/null; }
mkdir -p "$data"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# --- the trees --------------------------------------------------------------
if [ ! -f "$data/trees.stamp" ]; then
  echo "making the payload trees..."
  cmake --build --preset win32 --target LumoraSetup >/dev/null
  python3 bench/make_bench_payload.py "$data/client" "$data/site" \
    build/win32/LumoraSetup.exe /usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++.a \
    /usr/lib/gcc/i686-w64-mingw32/12-posix/libgcc.a
  rm -rf "$data/single"
  touch "$data/trees.stamp"
fi
if [ ! -f "$data/single/site.7z" ]; then
  echo "packing the single-block archives (a minute or two)..."
  mkdir -p "$data/single"
  for tree in client site; do
    (cd "$data/$tree" && 7z a -t7z -m0=lzma2 -mf=BCJ -ms=on -bd -bso0 -bsp0 "$data/single/$tree.7z" ./*)
  done
fi

# --- installer, driver and tools for each packing ---------------------------
# One build folder, configured for each packing in turn; what depends on the
# payload (the installer, the driver) is copied out for each.
for variant in blocks single; do
  echo "building the $variant installer..."
  if [ $variant = blocks ]; then
    cmake --preset win32 -B "$bench/build" -DLUMORA_CLIENT_DIR="$data/client" -DLUMORA_SITE_DIR="$data/site" \
      -DLUMORA_CLIENT_ARCHIVE= -DLUMORA_SITE_ARCHIVE= >/dev/null
  else
    cmake --preset win32 -B "$bench/build" -DLUMORA_CLIENT_ARCHIVE="$data/single/client.7z" \
      -DLUMORA_SITE_ARCHIVE="$data/single/site.7z" >/dev/null
  fi
  cmake --build "$bench/build" --target LumoraSetup lumora_install_driver lumora_unpack lumora_recorder \
    lumora_sdk_decode >/dev/null
  mkdir -p "$bench/$variant"
  cp "$bench/build/LumoraSetup.exe" "$bench/build/bench/lumora_install_driver.exe" "$bench/build/resources/client.7z" \
    "$bench/build/resources/site.7z" "$bench/$variant/"
done
unpack=$bench/build/engine/lumora_unpack.exe
sdk_decode=$bench/build/bench/lumora_sdk_decode.exe

entries() { 7z l -slt "$1" | grep -c '^Path = ' | awk '{print $1 - 1}'; }
# Unpacked sizes of an archive's solid blocks in MB, largest first.
block_sizes() {
  7z l -slt "$1" | awk '/^Size = /{size=$3} /^Block = [0-9]/{b[$3]+=size}
    END{for(k in b) printf "%.1f\n", b[k]/1048576}' | sort -rn
}
for variant in blocks single; do
  archives=$bench/$variant
  client_blocks=$(block_sizes "$archives/client.7z" | wc -l)
  echo "payload ($variant): client $(entries "$archives/client.7z") entries $(du -m "$archives/client.7z" | cut -f1) MB" \
       "packed in $client_blocks solid blocks (largest $(block_sizes "$archives/client.7z" | head -1) MB)," \
       "site $(entries "$archives/site.7z") entries $(du -m "$archives/site.7z" | cut -f1) MB packed"
done

# --- NSIS installer of the same trees -------------------------------------
cat >"$bench/nsis.nsi" <<NSI
Unicode true
SetCompressor /SOLID lzma
SetCompressorDictSize 16
Name "bench"
OutFile "$bench/nsis_bench.exe"
InstallDir "C:\\nsis"
RequestExecutionLevel user
SilentInstall silent
Section
  SetOutPath \$INSTDIR
  File /r "$data/site/*.*"
  File /r "$data/client/*.*"
SectionEnd
NSI
nsis_exe=$data/nsis_bench.exe   # beside the trees: made once for them
sed -i "s|^OutFile .*|OutFile \"$nsis_exe\"|" "$bench/nsis.nsi"
[ "$nsis_exe" -nt "$data/trees.stamp" ] || makensis -V1 "$bench/nsis.nsi"

# --- runs ------------------------------------------------------------------
drive=$LUMORA_WINEPREFIX/drive_c
scripts/wine-run cmd /c exit >/dev/null 2>&1   # prefix and server up before timing
# The private Xvfb has no window manager. In Wine's default managed mode a
# program whose window closes then waits about 2 s for a window manager that
# never answers (no such wait exists on Windows); let Wine manage the windows.
scripts/wine-run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
rm -rf /tmp/lumora-bench-7z "$drive/bench"
mkdir -p "$drive/bench"
# Update mode installs into the folder a previous install recorded, and at
# its end opens a web page: a recorder program stands in for the browser.
scripts/wine-run reg add 'HKCU\Software\Taldo\Lumora\lumo' /v InstallDir /t REG_SZ /d 'C:\bench\ours' /f >/dev/null 2>&1
cp "$bench/build/payload/recorder.exe" "$drive/bench/browser.exe"
scripts/wine-run reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\IEXPLORE.EXE' /ve /t REG_SZ \
  /d 'C:\bench\browser.exe' /f >/dev/null 2>&1
for variant in blocks single; do
  cp "$bench/$variant/LumoraSetup.exe" "$drive/bench/LumoraSetup-$variant.exe"
done
# The window's own share: the same installer built with the small demo payload.
demo_installer=$repo/build/win32/LumoraSetup.exe
[ -f "$demo_installer" ] && cp "$demo_installer" "$drive/bench/DemoSetup.exe"

# Rounds; in each round every subject runs once, after its clean-up and a
# sync (so one run's write-back does not land in the next one's time). Each
# figure is the best wall time of its runs (the machine is shared); the
# memory figures are the largest seen.
declare -A runs
same=yes
for round in $(seq 1 "$rounds"); do
  if [ -f "$drive/bench/DemoSetup.exe" ]; then   # installs into C:\bench\ours as well
    rm -rf "$drive/bench/ours"; sync
    runs[demo]+="$(measure scripts/wine-run 'C:\bench\DemoSetup.exe' '/D=')"$'\n'
  fi
  rm -rf "$drive/nsis"; sync
  runs[nsis]+="$(measure scripts/wine-run "$nsis_exe" /S '/D=C:\nsis')"$'\n'
  sync   # the same installer again over its own install: NSIS's update
  runs[nsis-update]+="$(measure scripts/wine-run "$nsis_exe" /S '/D=C:\nsis')"$'\n'
  for variant in blocks single; do
    archives=$bench/$variant
    rm -rf /tmp/lumora-bench-7z; sync
    runs[7z-$variant]+="$(measure bash -c "7z x -bd -bso0 -bsp0 -o/tmp/lumora-bench-7z '$archives/site.7z' &&
                                  7z x -bd -bso0 -bsp0 -aoa -o/tmp/lumora-bench-7z '$archives/client.7z'")"$'\n'
    rm -rf "$drive/bench/ours"; sync
    runs[ours-$variant]+="$(measure scripts/wine-run "C:\\bench\\LumoraSetup-$variant.exe" '/D=')"$'\n'
    sync   # the same again over that install: an update that finds every file in place
    runs[update-$variant]+="$(measure scripts/wine-run "C:\\bench\\LumoraSetup-$variant.exe" '/D=')"$'\n'
    # And over an install whose every file differs (one byte longer): an
    # update that replaces them all, as a new release does.
    python3 -c 'import os, sys
for top, _, files in os.walk(sys.argv[1]):
    for name in files:
        with open(os.path.join(top, name), "ab") as f: f.write(b"x")' "$drive/bench/ours"
    sync
    runs[changed-$variant]+="$(measure scripts/wine-run "C:\\bench\\LumoraSetup-$variant.exe" '/D=')"$'\n'
    if [ "$round" = "$rounds" ]; then   # same trees as 7z x?
      diff -rq "$data/client/client" "$drive/bench/ours/client" >/dev/null &&
        diff -rq "$data/site/sites" "$drive/bench/ours/sites" >/dev/null || same="NO ($variant)"
    fi
    rm -rf "$drive/bench/worker"; sync
    runs[worker-$variant]+="$(measure scripts/wine-run "$bench/$variant/lumora_install_driver.exe" 'C:\bench\worker')"$'\n'
    # Extraction alone (both archives, from files; no window, no counting),
    # and the same writing nothing.
    for mode in extraction decode; do
      rm -rf "$drive/bench/x"; sync
      runs[$mode-$variant]+="$(measure scripts/wine-run "$unpack" $([ $mode = decode ] && echo --decode-only) \
        "$(winpath "$archives/site.7z")" 'C:\bench\x' "$(winpath "$archives/client.7z")" 'C:\bench\x')"$'\n'
    done
    runs[sdk-$variant]+="$(measure scripts/wine-run "$sdk_decode" \
      "$(winpath "$archives/site.7z")" "$(winpath "$archives/client.7z")")"$'\n'
  done
done
best() { printf '%s' "${runs[$1]}" | awk 'NF==3{ if (!t || $1 < t) t=$1; if ($2 > r) r=$2; if ($3 > a) a=$3 } END{ print t, r, a }'; }

# Phase times of the worker (from its release): a first install, then the
# same again over it (an update that finds every file holding its bytes
# already, so it writes none of them).
# The same released after 500 ms (the update bar's widening) and after 5 s
# (a user on the first page): the time from the release to the end shrinks
# by what the worker decoded while it waited.
phases() { scripts/wine-run "$bench/blocks/lumora_install_driver.exe" 'C:\bench\worker' "${1:-0}" | tr -d '\r' | grep phases; }
rm -rf "$drive/bench/worker"; sync
phases=$(phases)
phases_update=$(phases)
rm -rf "$drive/bench/worker"; sync
phases_wait=$(phases 500)
rm -rf "$drive/bench/worker"; sync
phases_page=$(phases 5000)
copy=$(scripts/wine-run "$unpack" --time-temp-copy "$(winpath "$bench/blocks/site.7z")" \
       "$(winpath "$bench/blocks/client.7z")" | tr -d '\r')
rm -rf "$drive/bench/worker" "$drive/bench/x" "$drive/nsis" /tmp/lumora-bench-7z
LUMORA_WINEPREFIX=$LUMORA_WINEPREFIX scripts/wine-stop >/dev/null 2>&1 || true

read -r tn mn an <<<"$(best nsis)"
read -r tnu mnu anu <<<"$(best nsis-update)"
echo
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds, best wall time of each"
printf '%-40s %9s %14s %16s\n' "run" "wall (s)" "peak RSS (MB)" "private (MB)"
printf '%-40s %9s %14s %16s\n' "NSIS /S (same trees)" "$tn" "$mn" "$an"
printf '%-40s %9s %14s %16s\n' "NSIS /S again over its install" "$tnu" "$mnu" "$anu"
if [ -n "${runs[demo]:-}" ]; then
  read -r td md ad <<<"$(best demo)"
  printf '%-40s %9s %14s %16s\n' "installer with the demo payload (window)" "$td" "$md" "$ad"
fi
for variant in blocks single; do
  read -r t7 m7 a7 <<<"$(best 7z-$variant)"
  read -r to mo ao <<<"$(best ours-$variant)"
  read -r tu mu au <<<"$(best update-$variant)"
  read -r tc mc ac <<<"$(best changed-$variant)"
  read -r tw mw aw <<<"$(best worker-$variant)"
  read -r tx mx ax <<<"$(best extraction-$variant)"
  read -r ts ms as <<<"$(best sdk-$variant)"
  read -r tdc mdc adc <<<"$(best decode-$variant)"
  echo "--- $variant"
  printf '%-40s %9s %14s %16s\n' "7z x (both archives)" "$t7" "$m7" "$a7"
  printf '%-40s %9s %14s %16s\n' "LZMA SDK decode loop, no writing" "$ts" "$ms" "$as"
  printf '%-40s %9s %14s %16s\n' "Lumora unattended (installer, /D=)" "$to" "$mo" "$ao"
  printf '%-40s %9s %14s %16s\n' "  again over that install (update)" "$tu" "$mu" "$au"
  printf '%-40s %9s %14s %16s\n' "  over it, every file changed (update)" "$tc" "$mc" "$ac"
  printf '%-40s %9s %14s %16s\n' "  its install worker alone" "$tw" "$mw" "$aw"
  printf '%-40s %9s %14s %16s\n' "  its extraction alone (from files)" "$tx" "$mx" "$ax"
  printf '%-40s %9s %14s %16s\n' "  the same, writing nothing" "$tdc" "$mdc" "$adc"
  awk -v o="$to" -v n="$tn" -v s="$t7" -v x="$tx" -v d="$ts" -v u="$tu" -v nu="$tnu" -v c="$tc" 'BEGIN{
    printf "ratio Lumora / NSIS, first install:  %.2f  (target <= 0.4)\n", o/n
    printf "ratio Lumora / 7z x, first install:  %.2f  (target <= 1.4)\n", o/s
    printf "ratio Lumora / NSIS, update over an install:  %.2f  (target <= 0.4)\n", u/nu
    printf "ratio Lumora / NSIS, update replacing every file:  %.2f  (target <= 0.4)\n", c/nu
    printf "ratio Lumora update / Lumora first install:  %.2f\n", u/o
    printf "ratio Lumora update replacing every file / Lumora first install:  %.2f\n", c/o
    printf "ratio extraction / SDK decode loop: %.2f  (target <= 1.15)\n", x/d }'
  archives=$bench/$variant
  # Blocks held at once: the installer decodes both archives ahead into one
  # budget of 160 MB (or the largest block, when larger), so it holds at most
  # that much, or every block when they are fewer; the extraction alone holds
  # one block per decoder (a processor each but one) and the one being written.
  total=$( (block_sizes "$archives/client.7z"; block_sizes "$archives/site.7z") | awk '{t += $1} END {print t}')
  largest=$( (block_sizes "$archives/client.7z"; block_sizes "$archives/site.7z") | sort -rn | head -1)
  awk -v a="$ao" -v x="$ax" -v t="$total" -v b="$largest" 'BEGIN{
    budget = b > 160 ? b : 160; held = t < budget ? t : budget
    printf "private memory peak: installer %.0f MB, extraction %.0f MB; bound: %.0f MB of blocks held + 64 = %.0f MB\n",
      a, x, held, held + 64 }'
done
echo "worker (blocks), first install: $phases"
echo "worker (blocks), over that install: $phases_update"
echo "worker (blocks), first install released after 500 ms: $phases_wait"
echo "worker (blocks), first install released after 5 s: $phases_page"
awk -v c="${copy#temporary copy }" -v o="$(best ours-blocks | cut -d' ' -f1)" 'BEGIN{ split(c, f, " ");
  printf "the temporary archive copies no longer made (written twice, read back twice) would cost here: %s ms (%.0f%% of the install)\n", f[1], f[1] / 10 / o }'
echo "installed trees identical to the source trees: $same"
echo
bench/patch_bench.sh "$rounds"
