#!/bin/bash
# Fax pages under Wine: GetPicture's time of a 2548 x 3296 page (a letter
# page at 300 dpi) and of a 500 x 500 one, each as a Group 4 TIFF and as a
# CALS file (whose reader wraps the Group 4 code in a TIFF of its own),
# printed text and a dense dithered scan; the TIFFs also through the WIC
# peer. One spibench process per build, velmora and the peer alternating.
# Run after the win32 and win64 presets are built.
# Usage: bench/fax/run.sh [CALLS [ROUNDS]]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
PEERS=$ROOT/../shared/peers
CALLS=${1:-1}
ROUNDS=${2:-3}
T=$(mktemp -d /tmp/velmora-fax.XXXXXX)
trap 'rm -rf "$T"' EXIT
export WINEPREFIX=$T/prefix WINEDEBUG=-all

# Printed text, and a scan of a photograph dithered to black and white.
/usr/bin/python3 - "$T" <<'PYTHON'
import sys
from PIL import Image, ImageDraw, ImageFilter, ImageFont
out = sys.argv[1]
text = Image.new("1", (2548, 3296), 1)
draw = ImageDraw.Draw(text)
font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 34)
for row in range(78):
    draw.text((120, 100 + 40 * row), "Line %d of a page of printed text, set in a serif at 300 dpi." % row,
              font=font, fill=0)
text.save(out + "/text.png")
noise = Image.effect_noise((2548, 3296), 60).filter(ImageFilter.GaussianBlur(3))
noise = Image.eval(noise, lambda v: max(0, min(255, (v - 128) * 3 + 128)))
noise.convert("1").save(out + "/scan.png")
PYTHON
pictures=()
for page in text scan; do
  for size in 2548x3296 500x500; do
    name=$page-$size
    convert "$T/$page.png" -crop "$size+0+0" +repage "$T/$name.png"
    convert "$T/$name.png" -compress Group4 "$T/$name-g4.tif"
    convert "$T/$name.png" "CALS:$T/$name.cals"
    pictures+=("$name-g4.tif" "$name.cals")
  done
done
ls -l "$T"/*.tif "$T"/*.cals | awk '{ print $5, $NF }'

wineboot -i >/dev/null 2>&1 || true
for arch in win64 win32; do
  case $arch in
    win64) cc=x86_64-w64-mingw32-gcc plugin=velmora.sph peer=iftwic.sph ;;
    win32) cc=i686-w64-mingw32-gcc plugin=velmora.spi peer=iftwic.spi ;;
  esac
  [ -f "$ROOT/build/$arch/$plugin" ] || continue
  folder=$T/$arch
  mkdir -p "$folder"
  cp "$ROOT/build/$arch/$plugin" "$ROOT/build/$arch/CORE_RL_wand_.dll" "$PEERS/$peer" "$folder/"
  $cc -O2 -o "$folder/spibench.exe" "$PEERS/spibench.c"
  args=()
  for picture in "${pictures[@]}"; do
    args+=(-f "$T/$picture" -j velmora "$folder/$plugin" file)
    case $picture in *.tif) args+=(-j peer "$folder/$peer" file) ;; esac
  done
  echo "== $arch ($CALLS calls x $ROUNDS rounds)"
  wine "$folder/spibench.exe" "$CALLS" "$ROUNDS" "${args[@]}" 2>&1 | grep -v "^ *round"
done
