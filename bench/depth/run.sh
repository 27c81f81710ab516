#!/bin/bash
# The Windows library at 8 and at 16 bits per channel, under Wine, both
# architectures, in one run: the time of one decode of a 12-megapixel JPEG,
# PNG and Deflate TIFF through velmora and through the bare library, and the
# process's peak memory, with the ratios. Needs the win32 and win64 builds
# (build/win32, build/win64) and both libraries of each architecture
# (VELMORA_QUANTUM_DEPTH=8 or 16 scripts/windows-imagemagick/build.sh ARCH).
# Usage: bench/depth/run.sh [REPEATS]    (ARCHS="x86_64" for one architecture)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
REPEATS=${1:-5}
ARCHS=${ARCHS:-i686 x86_64}
T=$(mktemp -d /tmp/velmora-depth.XXXXXX)
trap 'rm -rf "$T"' EXIT
export WINEPREFIX=$T/prefix WINEDEBUG=-all

# A photograph-like picture: smooth areas and fine detail.
convert -seed 5 -size 4000x3000 plasma:fractal -blur 0x1 -depth 8 "$T/picture.png"
convert "$T/picture.png" -quality 90 "$T/picture.jpg"
convert "$T/picture.png" -compress Zip "$T/picture.tif"

for arch in $ARCHS; do
  case $arch in i686) plugin=$ROOT/build/win32/velmora.spi ;; *) plugin=$ROOT/build/win64/velmora.sph ;; esac
  [ -f "$plugin" ] || { echo "error: no $plugin; build its preset first" >&2; exit 1; }
  for depth in 16 8; do
    library=$(VELMORA_QUANTUM_DEPTH=$depth bash "$ROOT/scripts/windows-imagemagick/cache-dir.sh" $arch)
    [ -f "$library/stamp" ] || {
      echo "error: no $arch library at depth $depth: VELMORA_QUANTUM_DEPTH=$depth scripts/windows-imagemagick/build.sh $arch" >&2
      exit 1
    }
    mkdir -p "$T/$arch-$depth"
    cp "$plugin" "$library/bin/CORE_RL_wand_.dll" "$T/$arch-$depth/"
  done
  "$arch-w64-mingw32-gcc" -O2 -o "$T/depth_bench-$arch.exe" "$HERE/depth_bench.c" -lpsapi
  tool=$(dirname "$plugin")/tools/velmora-host.exe
  [ -f "$tool" ] || { echo "error: no $tool; build its preset first" >&2; exit 1; }
  for depth in 16 8; do cp "$tool" "$T/$arch-$depth/"; done
done
wineboot -i >/dev/null 2>&1

# One process per figure, so that each peak is its own.
measure() {
  local arch=$1 depth=$2 mode=$3 picture=$4
  (cd "$T/$arch-$depth" && wine "$T/depth_bench-$arch.exe" "$mode" "$(ls velmora.sp?)" \
    "$T/picture.$picture" "$REPEATS")
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '%-7s %-5s | %9s %9s %6s | %9s %9s %6s | %9s %9s %6s | %6s %6s\n' \
  arch file "Q16 ms" "Q8 ms" Q8/Q16 "bare16 ms" "bare8 ms" Q8/Q16 \
  "Q16 MiB" "Q8 MiB" Q8/Q16 "v/b16" "v/b8"
for arch in $ARCHS; do
  for picture in jpg png tif; do
    read -r v16 ws16 _ < <(measure $arch 16 velmora $picture)
    read -r v8 ws8 _ < <(measure $arch 8 velmora $picture)
    read -r b16 _ < <(measure $arch 16 bare $picture)
    read -r b8 _ < <(measure $arch 8 bare $picture)
    printf '%-7s %-5s | %9s %9s %6s | %9s %9s %6s | %9s %9s %6s | %6s %6s\n' \
      $arch $picture "$v16" "$v8" "$(ratio "$v8" "$v16")" "$b16" "$b8" "$(ratio "$b8" "$b16")" \
      "$ws16" "$ws8" "$(ratio "$ws8" "$ws16")" "$(ratio "$v16" "$b16")" "$(ratio "$v8" "$b8")"
  done
done
echo "ms: fastest of $REPEATS decodes of a 4000x3000 picture in memory; MiB: the process's peak"
echo "working set (velmora's run); v/b: velmora's time over the bare library's at that depth."

# Every picture of the corpus through both depths: the largest difference
# of any channel between the two DIBs, per architecture.
corpus=$ROOT/../shared/corpus/pngsuite/png
for arch in $ARCHS; do
  for depth in 16 8; do
    (cd "$T/$arch-$depth" && wine velmora-host.exe decode "$(ls velmora.sp?)" "$corpus"/[!x]*.png \
      -o "$T/$arch-$depth/corpus" >/dev/null)
  done
  largest=0 worst=
  for bmp in "$T/$arch-16/corpus"/*.bmp; do
    name=$(basename "$bmp")
    d=$(python3 - "$bmp" "$T/$arch-8/corpus/$name" <<'PYTHON'
import subprocess, sys
a, b = (subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                       capture_output=True).stdout for path in sys.argv[1:])
print(max(abs(x - y) for x, y in zip(a, b)) if len(a) == len(b) else 999)
PYTHON
)
    if [ "$d" -gt "$largest" ]; then largest=$d worst=$name; fi
  done
  echo "$arch: corpus, $(ls "$T/$arch-16/corpus" | wc -l) pictures: largest Q8-Q16 difference $largest ${worst:+($worst)}"
done

# The Windows tests' pictures of the library's other formats (palettes of
# thousands of colours among them): each must decode at 8 bits wherever it
# decodes at 16.
formats=$ROOT/build/win64/tests/fixtures/formats
if [ -d "$formats" ]; then
  for arch in $ARCHS; do
    for depth in 16 8; do
      (cd "$T/$arch-$depth" && wine velmora-host.exe decode "$(ls velmora.sp?)" \
        $(ls "$formats"/* | grep -v '\.rgba$\|\.size$\|\.stamp$\|\.cache$') -o "$T/$arch-$depth/formats" >/dev/null || true)
    done
    only16=()
    for bmp in "$T/$arch-16/formats"/*.bmp; do
      [ -f "$T/$arch-8/formats/$(basename "$bmp")" ] || only16+=("$(basename "$bmp" .bmp)")
    done
    echo "$arch: formats, $(ls "$T/$arch-16/formats" | wc -l) pictures decode at 16 bits; at 16 only: ${only16[*]:-none}"
  done
else
  echo "no $formats: run the win64 tests first to have the formats checked"
fi
wineserver -w
