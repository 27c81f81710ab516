#!/bin/bash
# Decodes a set of pictures to BMP with the Windows DLL under Wine and with
# Debian's native MagickWand, and compares the bytes, allowing only the
# differences that ImageMagick 7 makes against 6. Usage: check.sh ARCH
# The DLL is the one built for ARCH (build.sh), or the one in the folder
# VELMORA_IMAGEMAGICK_DIR names. The test command runs it for both builds.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ARCH=${1:-}
case $ARCH in
  i686|x86_64) ;;
  *) echo "usage: $(basename "$0") i686|x86_64" >&2; exit 2 ;;
esac
CORPUS=${VELMORA_PNGSUITE:-$HERE/../../../../shared/corpus/pngsuite/png}

IM=${VELMORA_IMAGEMAGICK_DIR:-$(bash "$HERE/../cache-dir.sh" "$ARCH")}
if [ ! -f "$IM/stamp" ]; then
  echo "no Windows ImageMagick in $IM: run scripts/build-windows-library.sh" >&2
  exit 1
fi
# The headers of ImageMagick 7 (or of a 6 given by hand).
INCLUDE=$(echo "$IM"/include/ImageMagick-[67])
DEPTH=$(sed -n 's/^#define MAGICKCORE_QUANTUM_DEPTH_OBSOLETE_IN_H \([0-9]*\)$/\1/p' \
  "$INCLUDE"/*/magick-baseconfig.h)
T=$(mktemp -d "/tmp/velmora-check-$ARCH.XXXXXX")
trap 'rm -rf "$T"' EXIT
cd "$T"
mkdir in native win

# Same source, two builds.
DEFS=(-DMAGICKCORE_QUANTUM_DEPTH="$DEPTH" -DMAGICKCORE_HDRI_ENABLE=0)
# shellcheck disable=SC2046
cc -O2 -o check-native "$HERE/check.c" $(pkg-config --cflags --libs MagickWand)
"$ARCH-w64-mingw32-gcc" -O2 "${DEFS[@]}" -I"$INCLUDE" \
  -o check.exe "$HERE/check.c" "$IM/lib/libCORE_RL_wand_.dll.a"
"$ARCH-w64-mingw32-gcc" -O2 "${DEFS[@]}" -I"$INCLUDE" \
  -o policy-path.exe "$HERE/policy-path.c" "$IM/lib/libCORE_RL_wand_.dll.a"
cp "$IM/bin/CORE_RL_wand_.dll" .

# Inputs, made by the native convert.
cp "$CORPUS"/*.png in/
convert -size 300x200 gradient:red-blue in/gradient.png
convert -size 300x200 gradient:red-blue -depth 16 in/gradient16.png
G=(-size 300x200 gradient:red-blue)
convert "${G[@]}" -quality 90 in/gradient.jpg
convert "${G[@]}" -quality 90 -sampling-factor 1x1 in/gradient444.jpg
convert "${G[@]}" -interlace JPEG in/progressive.jpg
convert "${G[@]}" -colorspace CMYK in/cmyk.jpg
convert "${G[@]}" -colorspace Gray in/gray.jpg
convert rose: -quality 75 in/rose.jpg
convert "${G[@]}" in/gradient.gif
convert logo: in/logo.gif
convert "$CORPUS/tbbn3p08.png" in/transparent.gif
convert -delay 10 rose: -negate rose: in/animated.gif
for c in None LZW Zip JPEG RLE; do
  convert "${G[@]}" -compress $c "in/gradient-$c.tif"
done
convert "${G[@]}" -depth 16 in/gradient16.tif
convert "$CORPUS/basn0g01.png" -compress Group4 in/bilevel-g4.tif
convert "${G[@]}" -define tiff:tile-geometry=64x64 in/tiled.tif
convert "$CORPUS/basn6a08.png" in/alpha.tif
convert "${G[@]}" -quality 80 in/lossy.webp
convert "${G[@]}" -define webp:lossless=true in/lossless.webp
convert "$CORPUS/basn6a08.png" in/alpha.webp
convert "${G[@]}" BMP3:in/gradient3.bmp
convert "${G[@]}" in/gradient.bmp
convert "$CORPUS/basn3p08.png" -compress RLE BMP3:in/rle8.bmp
convert "$CORPUS/basn6a08.png" in/alpha.bmp
convert "${G[@]}" in/gradient.jp2
convert "${G[@]}" -quality 50 in/lossy.j2k
convert "$CORPUS/basn6a08.png" in/alpha.jp2
convert "${G[@]}" -depth 8 in/gradient8.png
heif-enc -q 80 in/gradient8.png -o in/gradient.heic >/dev/null
heif-enc -A -q 80 in/gradient8.png -o in/gradient.avif >/dev/null
# libtiff's WebP codec takes 8-bit samples only.
convert in/gradient8.png -type TrueColor -compress None gradient8.tif
for c in lzma zstd webp zip; do
  tiffcp -c $c gradient8.tif "in/tiffcp-$c.tif"
done
convert "${G[@]}" -compress BZip in/gradient-bzip.miff

names=()
for f in in/*; do names+=("${f#in/}"); done
native=() win=()
for n in "${names[@]}"; do
  native+=("in/$n" "native/$n.bmp")
  win+=("in/$n" "win/$n.bmp")
done

./check-native "${native[@]}" 2>native.log || true
export WINEPREFIX=$T/wineprefix WINEDEBUG=-all
# Batches keep the Windows command line short.
for ((i = 0; i < ${#win[@]}; i += 80)); do
  wine ./check.exe "${win[@]:i:80}" 2>>win.log || true
done
policy=ok
wine ./policy-path.exe in/gradient.png || policy=failed
# The prefix may only go once its wineserver has saved and quit.
wineserver -w

# Both sides decode the same pictures; the BMP files are the same but for
# the differences that ImageMagick 7 is known to make (compare_bmp.py lists
# them and names the pictures that show each).
both=() failed_both=0 failed_one=()
for n in "${names[@]}"; do
  a=native/$n.bmp b=win/$n.bmp
  if [ ! -f "$a" ] && [ ! -f "$b" ]; then
    failed_both=$((failed_both + 1))
  elif [ ! -f "$a" ] || [ ! -f "$b" ]; then
    failed_one+=("$n")
  else
    both+=("$n.bmp")
  fi
done
echo "$ARCH: ${#names[@]} pictures: $failed_both rejected by both"
compared=ok
python3 "$HERE/compare_bmp.py" native win "${both[@]}" | sed "s/^/$ARCH: /" || compared=failed
echo "$ARCH: path policy on the resolved path: $policy"
[ ${#failed_one[@]} -eq 0 ] || echo "$ARCH: decoded by one side only: ${failed_one[*]}"
if [ -n "${VELMORA_CHECK_KEEP:-}" ]; then
  rm -rf "$T/wineprefix"
  trap - EXIT
  echo "$ARCH: files kept in $T"
fi
[ $compared = ok ] && [ ${#failed_one[@]} -eq 0 ] && [ $policy = ok ]
