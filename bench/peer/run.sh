#!/bin/sh
# velmora against the WIC peer plug-in under Wine, on photo-like pictures of
# 12 and 48 MP (the 12 MP JPEG also with an Adobe RGB profile): the time of
# GetPicture by name, both alternating in one spibench process per build,
# and the peak memory of one 64-bit decode.
#   bench/peer/run.sh [OUT_FOLDER] [CALLS] [ROUNDS]
# Run after the win32 and win64 presets are built. Prints each picture's
# medians and the ratio velmora / peer of this run. ARCHS (default
# "win64 win32") picks the builds; VELMORA_QUANTUM_DEPTH=8 (or 16) takes the
# library of that depth from the library cache instead of the build's, to
# measure the other depth (scripts/windows-imagemagick/build.sh makes it).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${1:-$repo/build/peer-bench}
calls=${2:-2}
rounds=${3:-3}
peers=$repo/../shared/peers
mkdir -p "$out"
# Wine takes only an absolute prefix.
out=$(cd "$out" && pwd)
"$here/make_photos.sh" "$out/photos" > /dev/null
export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all
[ -d "$WINEPREFIX" ] || { wineboot -i > /dev/null 2>&1; wineserver -w; }

pictures="photo-12.jpg photo-12-adobe-rgb.jpg photo-12.png photo-12-alpha.png photo-12-lzw.tif photo-12-raw.tif photo-12.bmp
photo-48.jpg photo-48.png photo-48-alpha.png photo-48-lzw.tif photo-48-raw.tif photo-48.bmp"

archs=${ARCHS:-win64 win32}
for arch in $archs; do
  case $arch in
    win64) cc=x86_64-w64-mingw32-gcc plugin=velmora.sph peer=iftwic.sph target=x86_64 ;;
    win32) cc=i686-w64-mingw32-gcc plugin=velmora.spi peer=iftwic.spi target=i686 ;;
  esac
  folder="$out/$arch"
  mkdir -p "$folder"
  library=$repo/build/$arch/CORE_RL_wand_.dll
  if [ -n "${VELMORA_QUANTUM_DEPTH:-}" ]; then
    library=$(bash "$repo/scripts/windows-imagemagick/cache-dir.sh" $target)/bin/CORE_RL_wand_.dll
  fi
  # velmora finds its library beside itself, as in a user's plug-in folder.
  cp "$repo/build/$arch/$plugin" "$library" "$peers/$peer" "$folder/"
  $cc -O2 -o "$folder/spibench.exe" "$peers/spibench.c"
  $cc -O2 -o "$folder/peak_memory.exe" "$here/peak_memory.c" -lpsapi
  $cc -O2 -o "$folder/bare_read.exe" "$here/bare_read.c"
  $cc -O2 -o "$folder/first_touch.exe" "$here/first_touch.c"
  args=""
  for picture in $pictures; do
    args="$args -f $out/photos/$picture -j velmora $folder/$plugin file -j peer $folder/$peer file"
  done
  # shellcheck disable=SC2086
  wine "$folder/spibench.exe" "$calls" "$rounds" $args > "$folder/spibench.txt" 2>&1 || true
  echo "== $arch ($calls calls x $rounds rounds): median ms, velmora / peer"
  awk '
    /^[^ ].*\.(jpg|png|tif|bmp)/ { n = split($1, parts, "/"); picture = parts[n] }
    $1 == "velmora" { velmora = $4; shape = $0; sub(/.*\[/, "[", shape) }
    $1 == "peer" { printf "%-20s %9.1f %9.1f %6.2f  %s\n", picture, velmora, $4, velmora / $4, shape }
  ' "$folder/spibench.txt"
done

case " $archs " in *" win64 "*) ;; *) exit 0 ;; esac
echo "== win64 velmora's GetPicture against the library's read alone, in memory"
wine "$out/win64/bare_read.exe" "$out/win64/velmora.sph" "$rounds" \
  $(for picture in $pictures; do printf '%s ' "$out/photos/$picture"; done) 2>&1 || true

echo "== win64 a fresh block of a 12 MP DIB's size, before any pixel is in it"
wine "$out/win64/first_touch.exe" 34 5 2>&1 || true

echo "== win64 peak memory of one decode over the DIB"
for picture in photo-12.jpg photo-12.png photo-12-alpha.png photo-48.jpg photo-48.png photo-48-alpha.png; do
  for plugin in velmora.sph iftwic.sph; do
    wine "$out/win64/peak_memory.exe" "$out/win64/$plugin" "$out/photos/mountains.jpg" \
      "$out/photos/$picture" 2>/dev/null | sed "s|$out/[a-z0-9]*/||g"
  done
done
