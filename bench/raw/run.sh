#!/bin/bash
# A 24-megapixel camera raw against a JPEG of the same photo: the shipped
# library's read of each (raw_bench.c: every LibRaw demosaic, and the ping
# of velmora's size check), then GetPicture by name through velmora, natively
# (build/shipped) and under Wine in both builds (build/win32, build/win64),
# with the ratio raw / JPEG of this run. The raw is make_dng.py's mosaic of
# the photo (uncompressed 16-bit samples, its preview in the first
# directory); a camera's lossless-compressed raw adds its decompression.
#   bench/raw/run.sh [REPEATS]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
REPEATS=${1:-3}
T=$(mktemp -d /tmp/velmora-raw.XXXXXX)
trap 'rm -rf "$T"' EXIT

# ImageMagick's sample photo, scaled to 6000 x 4000 with noise (as
# bench/peer/make_photos.sh makes its photos), at 16 bits for the raw.
tarball=$(ls "$HOME"/.cache/velmora/src/imagemagick_*.orig.tar.xz | head -n 1)
tar -xOf "$tarball" --wildcards '*/images/mountains.jpg' > "$T/mountains.jpg"
convert "$T/mountains.jpg" -resize '6000x4000!' -attenuate 0.5 +noise Gaussian -depth 16 "$T/photo.ppm"
convert "$T/photo.ppm" -depth 8 -quality 90 -sampling-factor 2x2 "$T/photo.jpg"
python3 "$ROOT/tests/fixtures/make_dng.py" --thumbnail --from "$T/photo.ppm" "$T/photo.dng"
rm "$T/photo.ppm"

library=$(bash "$ROOT/scripts/windows-imagemagick/cache-dir.sh" linux)
gcc -O2 -o "$T/raw_bench" "$HERE/raw_bench.c" -I"$library/include/ImageMagick-7" \
  -DMAGICKCORE_HDRI_ENABLE=0 -DMAGICKCORE_QUANTUM_DEPTH="$(cat "$ROOT/scripts/windows-imagemagick/quantum-depth")" \
  "$library/lib/libMagickWand-7.Q"*.so -Wl,-rpath,"$library/lib"
echo "The shipped library (Linux): ms, fastest of $REPEATS, and the ratio to the JPEG's read"
"$T/raw_bench" "$T/photo.dng" "$T/photo.jpg" "$REPEATS" |
  awk -F '\t' '$1 == "jpeg" { jpeg = $2 } { printf "  %-24s %9.1f %7.2f\n", $1, $2, $2 / jpeg }'

# GetPicture by name (file input), through velmora-host's decode.
best_ms() {  # FILE HOST... : the fastest file input of REPEATS decodes
  local file=$1 best= t
  shift
  for _ in $(seq "$REPEATS"); do
    t=$("$@" "$file" -o "$T/out" 2>/dev/null | sed -n 's/.* file \([0-9.]*\) ms.*/\1/p')
    best=$(awk -v a="$t" -v b="${best:-$t}" 'BEGIN { print (a < b ? a : b) }')
  done
  echo "$best"
}
echo "GetPicture by name, ms, fastest of $REPEATS:   raw     JPEG  ratio"
run() {  # LABEL HOST...
  local label=$1 raw jpeg
  shift
  raw=$(best_ms "$T/photo.dng" "$@")
  jpeg=$(best_ms "$T/photo.jpg" "$@")
  printf '  %-36s %8s %8s %6s\n' "$label" "$raw" "$jpeg" \
    "$(awk -v a="$raw" -v b="$jpeg" 'BEGIN { if (b > 0) printf "%.2f", a / b }')"
}
[ -f "$ROOT/build/shipped/velmora.so" ] &&
  run "native (shipped)" "$ROOT/build/shipped/tools/velmora-host" decode "$ROOT/build/shipped/velmora.so"
export WINEPREFIX=$T/wine WINEDEBUG=-all
wineboot -i >/dev/null 2>&1 || true
for build in win32:velmora.spi win64:velmora.sph; do
  dir=$ROOT/build/${build%%:*}
  [ -f "$dir/${build#*:}" ] || continue
  run "${build%%:*} under Wine" wine "$dir/tools/velmora-host.exe" decode "$dir/${build#*:}"
done
