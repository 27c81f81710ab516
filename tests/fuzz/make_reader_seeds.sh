#!/bin/bash
# Makes the reader fuzzers' seeds: tiny pictures of each family, in the
# forms its writers know (every TIFF compression, every PNM kind, ...),
# written by Debian's tools into OUT/<family>/. Run by ctest before the
# readers' seeds are replayed; run-fuzzers.sh fuzzes from them.
#   make_reader_seeds.sh OUT
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: $0 OUT}
convert=${CONVERT:-/usr/bin/convert}
# Debian's Pillow belongs to Debian's interpreter.
python=${PYTHON:-/usr/bin/python3}
icc=/usr/share/color/icc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

families="jpeg png gif bmp ico tga tiff webp heic avif jp2 psd pnm dds pcx sgi xpm miff dng"
rm -rf "$out"
for family in $families; do mkdir -p "$out/$family"; done

# The pictures every family is written from: colours, alpha, a palette, grey
# and one bit, each a few pixels; a profile that is not sRGB, so that the
# conversion to sRGB runs.
"$convert" -size 8x6 gradient:red-blue -depth 8 "PNG24:$work/rgb.png"
"$convert" -size 8x6 gradient:white-black -colorspace Gray "$work/gray.png"
"$convert" "$work/rgb.png" -alpha set -channel A -fx 'i/w' +channel -depth 8 "PNG32:$work/alpha.png"
"$convert" "$work/rgb.png" -colors 5 "PNG8:$work/palette.png"
"$convert" "$work/gray.png" -monochrome "$work/mono.png"
"$convert" "$work/rgb.png" -profile "$icc/compatibleWithAdobeRGB1998.icc" "$work/profiled.tif"
"$convert" -size 16x16 gradient:yellow-green -depth 8 "PNG24:$work/rgb16.png"
"$convert" "$work/rgb16.png" -alpha set -channel A -fx 'j/h' +channel -depth 8 "PNG32:$work/alpha16.png"

# Writes family/name with the library's writer: im FAMILY NAME SOURCE [OPTIONS...] FORMAT
im() {
  local family=$1 name=$2 source=$3
  shift 3
  local options=("${@:1:$#-1}") format=${*: -1}
  "$convert" "$source" "${options[@]}" "$format:$out/$family/$name"
}

# Writes with Pillow: pil FAMILY NAME SOURCE FORMAT [KEY=VALUE...], the values Python literals.
pil() {
  "$python" - "$@" <<'PY'
import ast, sys
from PIL import Image
family_dir, name, source, fmt, *pairs = sys.argv[1:]
options = {k: ast.literal_eval(v) for k, v in (p.split("=", 1) for p in pairs)}
mode = options.pop("mode", None)
image = Image.open(source)
image = image.convert(mode) if mode else image
image.save(f"{family_dir}/{name}", fmt, **options)
PY
}

# JPEG
j=jpeg
im $j baseline.jpg "$work/rgb.png" -quality 80 JPEG
im $j progressive.jpg "$work/rgb.png" -interlace JPEG JPEG
im $j gray.jpg "$work/gray.png" JPEG
im $j cmyk.jpg "$work/rgb.png" -colorspace CMYK JPEG
im $j subsampled-420.jpg "$work/rgb16.png" -sampling-factor 2x2 JPEG
im $j restarts.jpg "$work/rgb16.png" -define jpeg:restart-interval=1 JPEG
im $j profiled.jpg "$work/profiled.tif" JPEG
pil "$out/$j" optimized.jpg "$work/rgb16.png" JPEG optimize=True quality=30

# PNG and APNG (the PNG reader shows an APNG's default image)
p=png
for depth in 1 2 4 8 16; do im $p gray-$depth.png "$work/gray.png" -depth $depth "PNG"; done
im $p rgb.png "$work/rgb.png" PNG24
im $p rgb-16.png "$work/rgb.png" -depth 16 PNG48
im $p rgba.png "$work/alpha.png" PNG32
im $p rgba-16.png "$work/alpha.png" -depth 16 PNG64
im $p palette.png "$work/palette.png" PNG8
im $p interlaced.png "$work/alpha.png" -interlace PNG PNG32
im $p profiled.png "$work/profiled.tif" PNG
pil "$out/$p" palette-trns.png "$work/palette.png" PNG transparency=0
pil "$out/$p" gray-alpha.png "$work/alpha.png" PNG mode="'LA'"
"$python" - "$out/$p" "$work" <<'PY'
import sys
from PIL import Image
folder, work = sys.argv[1:]
frames = [Image.open(f"{work}/rgb.png").convert("RGBA"), Image.open(f"{work}/alpha.png").convert("RGBA")]
frames[0].save(f"{folder}/animated.apng", "PNG", save_all=True, append_images=frames[1:], duration=50, loop=0)
frames[0].save(f"{folder}/animated-default-hidden.apng", "PNG", save_all=True, append_images=frames[1:],
               default_image=True, duration=50)
PY

# GIF
g=gif
im $g still.gif "$work/rgb.png" -colors 8 GIF
im $g gif87.gif "$work/palette.png" GIF87
im $g interlaced.gif "$work/rgb.png" -interlace GIF GIF
im $g transparent.gif "$work/alpha.png" -colors 8 GIF
"$convert" -size 4x4 -delay 10 xc:red xc:blue -dispose Background -loop 0 "$out/$g/animated.gif"
pil "$out/$g" pillow.gif "$work/palette.png" GIF comment="b'seed'"

# BMP
b=bmp
im $b rgb24.bmp "$work/rgb.png" -type TrueColor BMP3
im $b palette-8.bmp "$work/rgb.png" -colors 200 -type Palette BMP3
im $b palette-4.bmp "$work/palette.png" -type Palette BMP3
im $b mono.bmp "$work/mono.png" -type Bilevel BMP3
im $b rle8.bmp "$work/rgb.png" -colors 16 -compress RLE BMP3
im $b alpha-v5.bmp "$work/alpha.png" BMP
im $b os2.bmp "$work/rgb.png" BMP2
im $b rgb565.bmp "$work/rgb.png" -define bmp:subtype=RGB565 BMP
im $b profiled.bmp "$work/profiled.tif" BMP
pil "$out/$b" pillow-palette.bmp "$work/palette.png" BMP
pil "$out/$b" pillow-1bit.bmp "$work/mono.png" BMP mode="'1'"
"$python" - "$out/$b" <<'PY'
import struct, sys
folder = sys.argv[1]
# Rows that Pillow and the library write bottom-up, top-down here; and RLE4.
def bmp(width, height, bits, compression, pixels, palette=b""):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels), 2835, 2835,
                       len(palette) // 4, 0)
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels
palette = b"".join(struct.pack("<BBBB", v, 255 - v, v // 2, 0) for v in range(0, 256, 16))
rows = b"".join(bytes([(y * 4 + x) & 0x0F for x in range(4)]) for y in range(4))
open(f"{folder}/top-down.bmp", "wb").write(bmp(4, -4, 8, 0, rows, palette))
rle4 = bytes([4, 0x12, 0, 0, 4, 0x34, 0, 0, 0, 2, 1, 1, 0, 0, 2, 0x56, 0, 1])
open(f"{folder}/rle4.bmp", "wb").write(bmp(4, 4, 4, 2, rle4, palette))
PY

# ICO and CUR
i=ico
im $i sizes.ico "$work/rgb.png" -define icon:auto-resize=32,16 ICO
im $i alpha.ico "$work/alpha16.png" ICO
im $i palette.ico "$work/palette.png" ICO
im $i cursor.cur "$work/rgb16.png" CUR
"$convert" -size 256x256 xc:teal "$work/teal.png"
im $i png-entry.ico "$work/teal.png" -define icon:auto-resize=256 ICO
pil "$out/$i" pillow.ico "$work/alpha16.png" ICO "sizes=[(16, 16), (8, 8)]"

# TGA
t=tga
im $t rgb.tga "$work/rgb.png" -compress None TGA
im $t rgb-rle.tga "$work/rgb.png" -compress RLE TGA
im $t rgba.tga "$work/alpha.png" -compress None TGA
im $t rgba-rle.tga "$work/alpha.png" -compress RLE TGA
im $t palette.tga "$work/palette.png" -type Palette TGA
im $t gray.tga "$work/gray.png" -type Grayscale TGA
pil "$out/$t" pillow-palette-rle.tga "$work/palette.png" TGA compression="'tga_rle'"
pil "$out/$t" pillow-gray.tga "$work/gray.png" TGA mode="'L'"

# TIFF: every compression the library's libtiff has, strips and tiles,
# planes apart, and the forms of pixel it reads.
f=tiff
"$convert" "$work/rgb16.png" -depth 8 -compress None "$work/rgb.tif"
"$convert" "$work/alpha16.png" -depth 8 -compress None "$work/alpha.tif"
"$convert" "$work/gray.png" -depth 8 -compress None "$work/gray.tif"
"$convert" "$work/mono.png" -type Bilevel -depth 1 -compress None "$work/mono.tif"
for compression in none lzw packbits zip jpeg lzma zstd webp; do
  tiffcp -c $compression "$work/rgb.tif" "$out/$f/rgb-$compression.tif"
done
tiffcp -c lzw:2 "$work/rgb.tif" "$out/$f/rgb-lzw-predictor.tif"
tiffcp -c zip:2 "$work/gray.tif" "$out/$f/gray-zip-predictor.tif"
tiffcp -c zip -t -w 16 -l 16 "$work/alpha.tif" "$out/$f/rgba-tiled.tif"
tiffcp -c packbits -p separate "$work/alpha.tif" "$out/$f/rgba-separate.tif"
tiffcp -c jpeg:r -r 8 "$work/rgb.tif" "$out/$f/rgb-jpeg-raw-strips.tif"
for compression in g3 g3:2d g4 packbits lzw; do
  tiffcp -c $compression "$work/mono.tif" "$out/$f/mono-${compression/:/-}.tif"
done
im $f palette.tif "$work/palette.png" -type Palette -compress LZW TIFF
im $f gray-16.tif "$work/gray.png" -depth 16 -compress Zip TIFF
im $f float.tif "$work/rgb.png" -depth 32 -define quantum:format=floating-point TIFF
im $f cmyk.tif "$work/rgb.png" -colorspace CMYK -compress LZW TIFF
im $f profiled.tif "$work/profiled.tif" TIFF
"$convert" "$work/rgb.png" "$work/gray.png" -compress LZW "$out/$f/two-pages.tif"
pil "$out/$f" pillow-ycbcr-jpeg.tif "$work/rgb16.png" TIFF compression="'jpeg'"

# WebP
w=webp
cwebp -quiet -q 50 "$work/rgb16.png" -o "$out/$w/lossy.webp"
cwebp -quiet -lossless "$work/rgb16.png" -o "$out/$w/lossless.webp"
cwebp -quiet -q 50 "$work/alpha16.png" -o "$out/$w/lossy-alpha.webp"
cwebp -quiet -lossless "$work/alpha16.png" -o "$out/$w/lossless-alpha.webp"
cwebp -quiet -q 50 -alpha_filter best -exact "$work/alpha16.png" -o "$out/$w/alpha-filtered.webp"
"$python" - "$out/$w" "$work" <<'PY'
import sys
from PIL import Image
folder, work = sys.argv[1:]
frames = [Image.open(f"{work}/rgb16.png").convert("RGBA"), Image.open(f"{work}/alpha16.png").convert("RGBA")]
frames[0].save(f"{folder}/animated.webp", "WEBP", save_all=True, append_images=frames[1:], duration=50,
               lossless=True)
icc = open("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", "rb").read()
frames[0].convert("RGB").save(f"{folder}/profiled.webp", "WEBP", quality=40, icc_profile=icc)
PY

# HEIC (x265) and AVIF (aom), which heif-enc reads from PNG
heif-enc -q 30 "$work/rgb16.png" -o "$out/heic/rgb.heic" >/dev/null
heif-enc -q 30 "$work/alpha16.png" -o "$out/heic/alpha.heic" >/dev/null
heif-enc -q 30 -t 8 "$work/rgb16.png" -o "$out/heic/thumbnail.heic" >/dev/null
heif-enc -A -q 30 "$work/rgb16.png" -o "$out/avif/rgb.avif" >/dev/null
heif-enc -A -q 30 "$work/alpha16.png" -o "$out/avif/alpha.avif" >/dev/null
heif-enc -A -L "$work/rgb.png" -o "$out/avif/lossless.avif" >/dev/null

# JPEG 2000: the JP2 file and the bare code stream, which the one reader takes
k=jp2
im $k rgb.jp2 "$work/rgb.png" JP2
im $k gray.j2k "$work/gray.png" J2K
im $k alpha.jp2 "$work/alpha.png" JP2
im $k lossy.jp2 "$work/rgb16.png" -quality 30 JP2
pil "$out/$k" pillow-tiled.j2k "$work/rgb16.png" JPEG2000 "tile_size=(8, 8)" irreversible=True
pil "$out/$k" pillow-rgba.jp2 "$work/alpha16.png" JPEG2000 no_jp2=False "progression='RPCL'"

# PSD
d=psd
im $d rgb.psd "$work/rgb.png" PSD
im $d rgb-raw.psd "$work/rgb.png" -compress None PSD
im $d gray.psd "$work/gray.png" PSD
im $d alpha.psd "$work/alpha.png" PSD
im $d cmyk.psd "$work/rgb.png" -colorspace CMYK PSD
im $d palette.psd "$work/palette.png" -type Palette PSD
"$convert" "$work/rgb.png" "$work/alpha.png" "$work/gray.png" -compress RLE "$out/$d/layers.psd"

# PNM: every kind, plain and raw, and PAM and PFM
n=pnm
im $n plain.pbm "$work/mono.png" -compress None PBM
im $n plain.pgm "$work/gray.png" -compress None PGM
im $n plain.ppm "$work/rgb.png" -compress None PPM
im $n raw.pbm "$work/mono.png" PBM
im $n raw.pgm "$work/gray.png" PGM
im $n raw-16.pgm "$work/gray.png" -depth 16 PGM
im $n raw.ppm "$work/rgb.png" PPM
im $n raw-16.ppm "$work/rgb.png" -depth 16 PPM
im $n rgba.pam "$work/alpha.png" PAM
im $n gray.pam "$work/gray.png" PAM
im $n float.pfm "$work/rgb.png" PFM
printf 'P2\n# a comment\n3 2\n255\n0 128 255\n255 128 0\n' >"$out/$n/comment.pgm"
printf 'P3\n2 1\n65535\n65535 0 0 0 0 65535\n' >"$out/$n/plain-16.ppm"

# DDS
s=dds
im $s dxt1.dds "$work/rgb16.png" -define dds:compression=dxt1 -define dds:mipmaps=0 DDS
im $s dxt5.dds "$work/alpha16.png" -define dds:compression=dxt5 -define dds:mipmaps=0 DDS
im $s dxt3.dds "$work/alpha16.png" -define dds:compression=dxt3 -define dds:mipmaps=0 DDS 2>/dev/null || true
im $s none.dds "$work/alpha.png" -define dds:compression=none -define dds:mipmaps=0 DDS
im $s mipmaps.dds "$work/rgb16.png" -define dds:compression=dxt1 -define dds:mipmaps=2 DDS
pil "$out/$s" pillow-rgba.dds "$work/alpha.png" DDS

# PCX and DCX
c=pcx
im $c rgb.pcx "$work/rgb.png" PCX
im $c palette.pcx "$work/palette.png" -type Palette PCX
im $c mono.pcx "$work/mono.png" -type Bilevel PCX
im $c gray.pcx "$work/gray.png" -type Grayscale PCX
"$convert" "$work/rgb.png" "$work/gray.png" "DCX:$out/$c/two-pages.dcx"
pil "$out/$c" pillow-rgb.pcx "$work/rgb.png" PCX
pil "$out/$c" pillow-1bit.pcx "$work/mono.png" PCX mode="'1'"

# SGI
r=sgi
im $r rgb.sgi "$work/rgb.png" -compress None SGI
im $r rgb-rle.sgi "$work/rgb.png" -compress RLE SGI
im $r rgba-rle.sgi "$work/alpha.png" -compress RLE SGI
im $r gray.sgi "$work/gray.png" SGI
im $r rgb-16.sgi "$work/rgb.png" -depth 16 SGI
pil "$out/$r" pillow-rgba.sgi "$work/alpha.png" SGI
pil "$out/$r" pillow-gray.sgi "$work/gray.png" SGI mode="'L'"

# XPM
x=xpm
im $x palette.xpm "$work/palette.png" XPM
im $x transparent.xpm "$work/alpha.png" -colors 6 XPM
im $x many-colours.xpm "$work/rgb16.png" -colors 100 XPM
im $x mono.xpm "$work/mono.png" XPM
printf '/* XPM */\nstatic char *x[] = {\n"2 2 2 1",\n"a c #FF0000",\n"b c None",\n"ab",\n"ba"};\n' \
  >"$out/$x/hand-written.xpm"

# MIFF: each compression its writer has
m=miff
for compression in None RLE Zip BZip LZMA; do
  im $m rgb-$compression.miff "$work/rgb.png" -compress $compression MIFF
done
im $m palette.miff "$work/palette.png" -type Palette MIFF
im $m alpha-16.miff "$work/alpha.png" -depth 16 MIFF
im $m float.miff "$work/rgb.png" -depth 32 -define quantum:format=floating-point MIFF
im $m profiled.miff "$work/profiled.tif" MIFF
"$convert" "$work/rgb.png" "$work/gray.png" "MIFF:$out/$m/two-images.miff"

# Camera raws: the minimal DNG the fixtures use, the photo behind a preview
# in both byte orders, Deflate-compressed floats (LibRaw's Deflate reader)
# and the frame of a Sigma X3F (its X3F reader)
python3 "$here/../fixtures/make_dng.py" "$out/dng/camera.dng"
python3 "$here/../fixtures/make_dng.py" --thumbnail --size 32x24 "$out/dng/preview-first.dng"
python3 "$here/../fixtures/make_dng.py" --thumbnail --size 32x24 --big-endian "$out/dng/big-endian.dng"
python3 "$here/../fixtures/make_dng.py" --deflate --size 32x24 "$out/dng/deflate.dng"
python3 "$here/../fixtures/make_x3f.py" "$out/dng/sigma.x3f"

count=$(find "$out" -type f | wc -l)
large=$(find "$out" -type f -size +4k | wc -l)
echo "made $count seeds in $out ($large over 4 KB)"
