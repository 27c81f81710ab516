#!/bin/bash
# Makes the committed seed inputs in tests/fuzz/seeds/. Run again only to
# change them; the fuzzers never write here.
#   make_seeds.sh [CORPUS]   CORPUS: the shared picture corpus (holds pngsuite/)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
corpus=${1:-$here/../../../shared/corpus}
convert=${CONVERT:-/usr/bin/convert}
seeds=$here/seeds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$seeds"/{config_text,extension_filter,bmp_cut,get_picture}

# The configuration text, as files a user would write.
cfg=$seeds/config_text
printf 'extensions=*.jpg;*.png\r\n' >"$cfg/crlf.cfg"
printf '\xef\xbb\xbfextensions=*.jpg;*.png;*.gif\r\n' >"$cfg/bom.cfg"
printf 'extensions=*.jpg;*.png\nsecond=*.bmp\n' >"$cfg/lf-only.cfg"
printf '*.jpg;*.png\r\n' >"$cfg/no-equals.cfg"
printf 'extensions =   *.webp;*.TIFF;*.*\r\nnext=*.x\r\n' >"$cfg/blanks.cfg"
printf 'extensions=\r\n' >"$cfg/empty-value.cfg"
printf 'e\0x\0t\0=\0*\0.\0j\0p\0g\0\r\0\n\0' | { printf '\xff\xfe'; cat; } >"$cfg/utf16le.cfg"

# Filter and name, split at the first zero byte.
flt=$seeds/extension_filter
printf '*.jpg;*.png\0photo.JPG' >"$flt/match.bin"
printf '*.jpg;*.png\0photo.gif' >"$flt/no-match.bin"
printf '*.*\0archive.tar.gz' >"$flt/all.bin"
printf '*.jp;*.jpeg\0a.jpe' >"$flt/prefix.bin"
printf '.png.gif\0x.gif' >"$flt/chained.bin"
printf '*.jpg\0no-extension' >"$flt/no-dot.bin"
printf '*.\xe9pg\0b.\xc9PG' >"$flt/latin1.bin"
printf '*.png\0n\0.\0p\0n\0g\0' >"$flt/utf16-pairs.bin"

# Pictures: a selection of the PNG suite, small and broken ones among them,
# and tiny files of the other common formats.
pic=$seeds/get_picture
for name in basn0g01 basn0g02 basn0g08 basn0g16 basn2c08 basn2c16 basn3p01 basn3p02 \
            basn3p04 basn4a08 basn6a08 basi0g01 basi3p02 basi4a08 bgan6a08 bgwn6a08 \
            s01n3p01 s01i3p01 s07i3p02 tm3n3p02 cs3n2c16 g05n3p04 z09n2c08 \
            xc1n0g08 xc9n2c08 xcrn0g04 xcsn0g01 xd0n2c08 xd3n2c08 xd9n2c08 xdtn0g01 \
            xhdn0g08 xlfn0g04 xs1n0g01 xs2n0g01 xs4n0g01 xs7n0g01; do
  install -m 0644 "$corpus/pngsuite/png/$name.png" "$pic/$name.png"
done
"$convert" -size 5x3 gradient:red-blue "$work/small.png"
"$convert" "$work/small.png" -type TrueColor "BMP3:$pic/rgb24.bmp"
"$convert" "$work/small.png" -colors 4 -type Palette "BMP3:$pic/palette.bmp"
"$convert" "$work/small.png" -monochrome "BMP3:$pic/mono.bmp"
"$convert" "$work/small.png" -alpha set -channel A -evaluate set 50% +channel "BMP:$pic/alpha-v5.bmp"
"$convert" "$work/small.png" -colors 16 -compress RLE "BMP3:$pic/rle.bmp"
"$convert" "$work/small.png" "BMP2:$pic/os2.bmp"
"$convert" "$work/small.png" -colors 8 "$pic/still.gif"
"$convert" -size 4x4 -delay 10 xc:red xc:blue -loop 0 "$pic/animated.gif"
"$convert" -size 8x8 gradient:white-black -quality 80 "$pic/baseline.jpg"
"$convert" -size 8x8 gradient:yellow-green -interlace JPEG "$pic/progressive.jpg"
"$convert" -size 8x8 gradient: -colorspace Gray "$pic/gray.jpg"
"$convert" "$work/small.png" -compress None "$pic/small.tif"
"$convert" "$work/small.png" "$pic/small.webp"
"$convert" "$work/small.png" "$pic/small.psd"
"$convert" "$work/small.png" "$pic/small.ppm"

# Files by name ("name=", the name and a line feed, then the file's bytes):
# the formats whose bytes carry no signature, under their extensions, and
# under such names a text, a cut Targa and a picture whose bytes name it.
named() { { printf 'name=%s\n' "$1"; cat "$2"; } >"$pic/$1.named"; }
"$convert" "$work/small.png" -compress None "$work/24.tga"; named targa-24.tga "$work/24.tga"
"$convert" "$work/small.png" -compress RLE "$work/24-rle.tga"; named targa-24-rle.tga "$work/24-rle.tga"
"$convert" "$work/small.png" -alpha set -channel A -evaluate set 50% +channel -compress None \
  "$work/32.tga"
named targa-32.tga "$work/32.tga"
"$convert" "$work/32.tga" -compress RLE "$work/32-rle.tga"; named targa-32-rle.tga "$work/32-rle.tga"
named targa.vst "$work/24.tga"
"$convert" "$work/small.png" -define icon:auto-resize=32,16 "$work/sizes.ico"; named sizes.ico "$work/sizes.ico"
"$convert" -size 256x256 xc:teal -define icon:auto-resize=256 "$work/png-entry.ico"
named png-entry.ico "$work/png-entry.ico"
"$convert" "$work/small.png" -resize '8x8!' "$work/cursor.cur"; named cursor.cur "$work/cursor.cur"
for format in wbmp otb palm rgf sixel aai avs mtv ipl; do
  "$convert" "$work/small.png" "$work/small.$format"; named "small.$format" "$work/small.$format"
done
printf 'plain text, no picture\n' >"$work/notes.txt"; named notes.tga "$work/notes.txt"
head -c 40 "$work/24.tga" >"$work/cut.tga"; named cut.tga "$work/cut.tga"
named png-as.ico "$work/small.png"

# BMP blobs as the library writes them, and blobs with a pixel offset at and
# over every edge of the cut.
cut=$seeds/bmp_cut
"$convert" "$work/small.png" "BMP:$cut/library-default.bmp"
"$convert" "$work/small.png" -type TrueColor "BMP3:$cut/rgb24.bmp"
"$convert" "$work/small.png" -colors 4 -type Palette "BMP3:$cut/palette.bmp"
"$convert" "$work/small.png" -alpha set "BMP:$cut/alpha-v5.bmp"
python3 - "$cut" <<'PY'
import struct, sys
folder = sys.argv[1]
def blob(offset, length):
    head = b"BM" + struct.pack("<IHHI", length, 0, 0, offset)
    return (head + bytes(range(256)) * (length // 256 + 1))[:length]
edges = {
    "offset-13.bin": blob(13, 64),
    "offset-14.bin": blob(14, 64),
    "offset-at-end.bin": blob(64, 64),
    "offset-past-end.bin": blob(65, 64),
    "offset-huge.bin": blob(0xFFFFFFFF, 64),
    "header-only.bin": blob(14, 14),
    "short-13.bin": blob(14, 64)[:13],
    "short-10.bin": blob(14, 64)[:10],
}
for name, data in edges.items():
    with open(f"{folder}/{name}", "wb") as out:
        out.write(data)
PY
du -sh "$seeds"
