#!/bin/bash
# IsSupported's time a call, natively and under Wine against the WIC peer
# plug-in, in one run, with the working directory a folder of 780 pictures
# (a viewer's while browsing): the library's file-system lookups of a name
# are answered there. Uses whichever of build/native, build/shipped,
# build/win32 and build/win64 are built; BASELINE=/other/tree adds that
# tree's builds as a second velmora, for a before-and-after in one run.
# Usage: bench/probe/run.sh [CALLS [ROUNDS]]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
PEERS=$(cd "$ROOT/../shared/peers" && pwd)
CALLS=${1:-20}
ROUNDS=${2:-5}
T=$(mktemp -d /tmp/velmora-probe.XXXXXX)
trap 'rm -rf "$T"' EXIT
export WINEPREFIX=$T/prefix WINEDEBUG=-all

# One picture of each common format, a TGA (known only by its name), a fax
# page and a text file.
mkdir -p "$T/pictures" "$T/browsed"
convert -seed 3 -size 640x480 plasma:fractal "$T/pictures/photo.png"
for format in jpg gif bmp tga webp; do convert "$T/pictures/photo.png" "$T/pictures/photo.$format"; done
convert "$T/pictures/photo.png" -compress LZW "$T/pictures/photo.tif"
convert "$T/pictures/photo.png" -threshold 50% -monochrome -compress Group4 "$T/pictures/fax.tif"
head -c 3000 "$ROOT/LICENSE" > "$T/pictures/notes.txt"
for i in $(seq -w 1 780); do : > "$T/browsed/IMG_0$i.JPG"; done
pictures=("$T"/pictures/*)

gcc -O2 -o "$T/probe_bench" "$HERE/probe_bench.c" -ldl
for build in native shipped; do
  jobs=()
  [ -f "$ROOT/build/$build/velmora.so" ] && jobs+=(-j "velmora" "$ROOT/build/$build/velmora.so")
  [ -n "${BASELINE:-}" ] && [ -f "$BASELINE/build/$build/velmora.so" ] &&
    jobs+=(-j "baseline" "$BASELINE/build/$build/velmora.so")
  [ ${#jobs[@]} -gt 0 ] || continue
  echo "== $build, natively"
  (cd "$T/browsed" && "$T/probe_bench" "$CALLS" "$ROUNDS" "${jobs[@]}" "${pictures[@]}")
done

wineboot -i >/dev/null 2>&1 || true
for arch in i686 x86_64; do
  case $arch in i686) build=win32 plugin=velmora.spi peer=iftwic.spi ;; *) build=win64 plugin=velmora.sph peer=iftwic.sph ;; esac
  [ -f "$ROOT/build/$build/$plugin" ] || continue
  "$arch-w64-mingw32-gcc" -O2 -o "$T/probe_bench-$arch.exe" "$HERE/probe_bench.c"
  jobs=(-j velmora "$ROOT/build/$build/$plugin" -j iftwic "$PEERS/$peer")
  [ -n "${BASELINE:-}" ] && [ -f "$BASELINE/build/$build/$plugin" ] &&
    jobs+=(-j baseline "$BASELINE/build/$build/$plugin")
  echo "== $build, under Wine"
  (cd "$T/browsed" && wine "$T/probe_bench-$arch.exe" "$CALLS" "$ROUNDS" "${jobs[@]}" "${pictures[@]}")
done
