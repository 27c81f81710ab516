#!/bin/sh
# Photo-like pictures for the peer bench: ImageMagick's own sample photo
# (images/mountains.jpg in its source package, which the library's build
# downloads) scaled up with noise, so that the coders see a photo's detail
# rather than a flat gradient, at 12 MP (4000x3000) and 48 MP (8000x6000),
# in each form the bench times. Debian's convert makes them.
#   make_photos.sh OUT_FOLDER [IMAGEMAGICK_SOURCE_TARBALL]
set -eu
out=$1
tarball=${2:-$(ls "$HOME"/.cache/velmora/src/imagemagick_*.orig.tar.xz | head -n 1)}
mkdir -p "$out"
cd "$out"
if [ ! -f mountains.jpg ]; then
  tar -xOf "$tarball" --wildcards '*/images/mountains.jpg' > mountains.jpg
fi
for size in 12:4000x3000 48:8000x6000; do
  mp=${size%%:*}
  geometry=${size#*:}
  [ -f "photo-$mp.bmp" ] && continue
  convert mountains.jpg -resize "$geometry!" -attenuate 0.5 +noise Gaussian -depth 8 "photo-$mp.ppm"
  convert "photo-$mp.ppm" -quality 90 -sampling-factor 2x2 "photo-$mp.jpg"
  convert "photo-$mp.ppm" "PNG24:photo-$mp.png"
  # An alpha that varies across the picture, as a cut-out's does.
  convert "photo-$mp.ppm" \( -size "$geometry" gradient:white-gray20 \) -alpha off \
    -compose CopyOpacity -composite "PNG32:photo-$mp-alpha.png"
  convert "photo-$mp.ppm" -compress LZW "photo-$mp-lzw.tif"
  convert "photo-$mp.ppm" -compress None "photo-$mp-raw.tif"
  convert "photo-$mp.ppm" "BMP3:photo-$mp.bmp"
  rm "photo-$mp.ppm"
done
# The 12 MP JPEG's very bytes with Debian's Adobe RGB profile in an APP2
# segment, as a camera set to Adobe RGB writes it: velmora converts it to sRGB.
python3 - photo-12.jpg photo-12-adobe-rgb.jpg /usr/share/color/icc/colord/AdobeRGB1998.icc <<'PYTHON'
import struct, sys
jpeg, profile = open(sys.argv[1], "rb").read(), open(sys.argv[3], "rb").read()
body = b"ICC_PROFILE\0\1\1" + profile
open(sys.argv[2], "wb").write(jpeg[:2] + b"\xff\xe2" + struct.pack(">H", len(body) + 2) + body + jpeg[2:])
PYTHON
ls -l
