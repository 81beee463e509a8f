#!/usr/bin/env bash
# Install benchmark (not a test). Builds a large payload (about 50 MB and
# 10 MB packed, thousands of entries: text, x86 code, incompressible data),
# embeds it in an installer build of its own (build/bench), installs it
# unattended under Wine and prints wall time and peak memory beside two
# references measured in the same run on the same trees: `7z x` of the two
# archives, and an NSIS installer (SetCompressor /SOLID lzma) run silently
# under the same Wine. Also prints the cost of the temporary-archive check.
#
#   bench/run_install_bench.sh            (from the repository)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
bench=$repo/build/bench
data=$bench/data
export LUMORA_WINEPREFIX=$bench/prefix
measure() { python3 "$repo/bench/measure.py" "$bench/measure.out" "$@"; cat "$bench/measure.out"; }
winpath() { echo "Z:${1//\//\\}"; }

command -v makensis >/dev/null || { apt-get install -y nsis >/dev/null; }
mkdir -p "$data"

# --- the payload ---------------------------------------------------------
if [ ! -f "$data/site.7z" ]; then
  echo "making the payload (packing takes a minute or two)..."
  cmake --build --preset win32 --target LumoraSetup >/dev/null
  python3 bench/make_bench_payload.py "$data/client" "$data/site" \
    build/win32/LumoraSetup.exe /usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++.a \
    /usr/lib/gcc/i686-w64-mingw32/12-posix/libgcc.a
  for tree in client site; do
    (cd "$data/$tree" && 7z a -t7z -m0=lzma2 -mf=BCJ -ms=on -bd -bso0 -bsp0 "$data/$tree.7z" ./*)
  done
fi

# --- installer, driver and unpack tool with that payload ----------------
cmake --preset win32 -B "$bench/build" -DLUMORA_CLIENT_ARCHIVE="$data/client.7z" \
  -DLUMORA_SITE_ARCHIVE="$data/site.7z" >/dev/null
cmake --build "$bench/build" --target LumoraSetup lumora_install_driver lumora_unpack lumora_recorder >/dev/null

# The real window runs the install unattended once it starts the worker.
if grep -q InstallWorkerProc ui/*.cpp 2>/dev/null; then subject=installer; else subject=driver; fi

entries() { 7z l -slt "$1" | grep -c '^Path = ' | awk '{print $1 - 1}'; }
largest_block_mb() {
  7z l -slt "$1" | awk '/^Size = /{size=$3} /^Block = [0-9]/{b[$3]+=size} END{m=0; for(k in b) if(b[k]>m) m=b[k]; printf "%.1f", m/1048576}'
}
client_mb=$(du -m "$data/client.7z" | cut -f1); site_mb=$(du -m "$data/site.7z" | cut -f1)
block_mb=$(largest_block_mb "$data/client.7z")
echo "payload: client $(entries "$data/client.7z") entries ${client_mb} MB packed," \
     "site $(entries "$data/site.7z") entries ${site_mb} MB packed; largest solid block ${block_mb} MB"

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
[ "$bench/nsis_bench.exe" -nt "$data/client.7z" ] || makensis -V1 "$bench/nsis.nsi"

# --- runs ------------------------------------------------------------------
drive=$LUMORA_WINEPREFIX/drive_c
scripts/wine-run cmd /c exit >/dev/null 2>&1   # prefix and server up before timing
# The private Xvfb has no window manager. In Wine's default managed mode a
# program whose window closes then waits about 2 s for a window manager that
# never answers (no such wait exists on Windows); let Wine manage the windows.
scripts/wine-run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
rm -rf /tmp/lumora-bench-7z "$drive/bench"
mkdir -p "$drive/bench"

# Three rounds; in each round every subject runs once, after its clean-up and
# a sync (so one run's write-back does not land in the next one's time). Each
# figure is the best wall time of its three runs (the machine is shared); the
# memory figures are the largest seen.
unpack=$bench/build/engine/lumora_unpack.exe
if [ $subject = installer ]; then
  # Update mode installs into the folder a previous install recorded, and at
  # its end opens a web page: a recorder program stands in for the browser.
  scripts/wine-run reg add 'HKCU\Software\Taldo\Lumora\lumo' /v InstallDir /t REG_SZ /d 'C:\bench\ours' /f >/dev/null 2>&1
  cp "$bench/build/payload/recorder.exe" "$drive/bench/browser.exe"
  scripts/wine-run reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\IEXPLORE.EXE' /ve /t REG_SZ \
    /d 'C:\bench\browser.exe' /f >/dev/null 2>&1
  cp "$bench/build/LumoraSetup.exe" "$drive/bench/LumoraSetup.exe"
  ours_command=(scripts/wine-run 'C:\bench\LumoraSetup.exe' '/D=')
else
  ours_command=(scripts/wine-run "$bench/build/bench/lumora_install_driver.exe" 'C:\bench\ours')
fi
driver_command=(scripts/wine-run "$bench/build/bench/lumora_install_driver.exe" 'C:\bench\worker')
# The window's own share: the same installer built with the small demo payload.
demo_installer=$repo/build/win32/LumoraSetup.exe
[ $subject = installer ] && [ -f "$demo_installer" ] && cp "$demo_installer" "$drive/bench/DemoSetup.exe"
declare -A runs
for round in 1 2 3; do
  rm -rf /tmp/lumora-bench-7z; sync
  runs[7z]+="$(measure bash -c "7z x -bd -bso0 -bsp0 -o/tmp/lumora-bench-7z '$data/site.7z' &&
                                7z x -bd -bso0 -bsp0 -aoa -o/tmp/lumora-bench-7z '$data/client.7z'")"$'\n'
  rm -rf "$drive/nsis"; sync
  runs[nsis]+="$(measure scripts/wine-run "$bench/nsis_bench.exe" /S '/D=C:\nsis')"$'\n'
  if [ -f "$drive/bench/DemoSetup.exe" ]; then   # before ours: both install into C:\bench\ours
    rm -rf "$drive/bench/ours"; sync
    runs[demo]+="$(measure scripts/wine-run 'C:\bench\DemoSetup.exe' '/D=')"$'\n'
  fi
  rm -rf "$drive/bench/ours"; sync
  runs[ours]+="$(measure "${ours_command[@]}")"$'\n'
  if [ $subject = installer ]; then
    rm -rf "$drive/bench/worker"; sync
    runs[worker]+="$(measure "${driver_command[@]}")"$'\n'
  fi
  # Extraction alone (both archives; no resources, temporary files or
  # counting): what the install adds on top of the decoder loop.
  rm -rf "$drive/bench/x"; sync
  runs[extraction]+="$(measure bash -c "'$repo/scripts/wine-run' '$unpack' '$(winpath "$data/site.7z")' 'C:\\bench\\x' >/dev/null &&
                                     '$repo/scripts/wine-run' '$unpack' '$(winpath "$data/client.7z")' 'C:\\bench\\x' >/dev/null")"$'\n'
done
rm -rf /tmp/lumora-bench-7z "$drive/bench/x" "$drive/nsis"
best() { printf '%s' "${runs[$1]}" | awk 'NF==3{ if (!t || $1 < t) t=$1; if ($2 > r) r=$2; if ($3 > a) a=$3 } END{ print t, r, a }'; }
sevenzip=$(best 7z); nsis=$(best nsis); ours=$(best ours); extraction=$(best extraction)
worker=$(best worker); demo=$(best demo)
rm -rf "$drive/bench/worker"
phases=$("${driver_command[@]}" | tr -d '\r' | grep phases)
rm -rf "$drive/bench/worker"

# The temporary-archive check alone: the client archive against a mapped copy.
cp "$data/client.7z" "$drive/bench/client-copy.7z"
check=$(scripts/wine-run "$bench/build/engine/lumora_unpack.exe" --time-check 'C:\bench\client-copy.7z' \
        "$(winpath "$data/client.7z")" | tr -d '\r')

# Same trees as 7z x?
if diff -rq "$data/client/client" "$drive/bench/ours/client" >/dev/null &&
   diff -rq "$data/site/sites" "$drive/bench/ours/sites" >/dev/null; then same=yes; else same=NO; fi
LUMORA_WINEPREFIX=$LUMORA_WINEPREFIX scripts/wine-stop >/dev/null 2>&1 || true

read -r t7 m7 a7 <<<"$sevenzip"
read -r tn mn an <<<"$nsis"
read -r to mo ao <<<"$ours"
read -r tx mx ax <<<"$extraction"

echo
printf '%-34s %9s %14s %16s\n' "run (best of 3)" "wall (s)" "peak RSS (MB)" "peak anon (MB)"
printf '%-34s %9s %14s %16s\n' "7z x (both archives)" "$t7" "$m7" "$a7"
printf '%-34s %9s %14s %16s\n' "NSIS /S (same trees)" "$tn" "$mn" "$an"
printf '%-34s %9s %14s %16s\n' "Lumora unattended ($subject)" "$to" "$mo" "$ao"
if [ $subject = installer ]; then
  read -r tw mw aw <<<"$worker"
  printf '%-34s %9s %14s %16s\n' "  its install worker alone" "$tw" "$mw" "$aw"
  if [ -n "$demo" ]; then
    read -r td md ad <<<"$demo"
    printf '%-34s %9s %14s %16s\n' "  the window with the demo payload" "$td" "$md" "$ad"
  fi
fi
printf '%-34s %9s %14s %16s\n' "  its extraction alone" "$tx" "$mx" "$ax"
echo
awk -v o="$to" -v n="$tn" -v s="$t7" 'BEGIN{
  printf "ratio Lumora / NSIS:  %.2f  (target <= 0.6)\n", o/n
  printf "ratio Lumora / 7z x:  %.2f  (target <= 1.6)\n", o/s }'
[ $subject = installer ] && awk -v o="$tw" -v n="$tn" -v s="$t7" 'BEGIN{
  printf "install worker alone: %.2f of NSIS, %.2f of 7z x\n", o/n, o/s }'
awk -v a="$ao" -v r="$mo" -v b="$block_mb" 'BEGIN{
  printf "peak memory: %.0f MB private, %.0f MB resident with the mapped executable; largest block + 64 MB = %.0f MB\n", a, r, b + 64 }'
echo "worker $phases"
awk -v c="${check#check }" -v o="$to" 'BEGIN{ split(c, f, " "); printf "temporary-archive check of the client archive: %s ms (%.1f%% of the install)\n", f[1], f[1] / 10 / o }'
echo "installed tree identical to the source trees: $same"
