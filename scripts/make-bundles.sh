#!/usr/bin/env bash
# Makes the user bundles dist/velmora-<version>-win32.zip and -win64.zip from
# the win32 and win64 builds: the plug-in, the ImageMagick DLL that build was
# made against (its VELMORA_IMAGEMAGICK_DIR and VELMORA_WAND_DLL), the
# licences, a list of the DLL's parts and a short install note.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# A value from a build's CMake cache.
cached() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

mkdir -p dist
for bits in 32 64; do
  if [ $bits = 32 ]; then plugin=velmora.spi host="32-bit" strip=i686-w64-mingw32-strip
  else plugin=velmora.sph host="64-bit" strip=x86_64-w64-mingw32-strip; fi
  build=build/win$bits
  library=$(cached "$build" VELMORA_IMAGEMAGICK_DIR)
  wand=$(cached "$build" VELMORA_WAND_DLL).dll
  [ -f "$library/bin/$wand" ] || { echo "make-bundles: no $library/bin/$wand for $build" >&2; exit 1; }
  staging=$(mktemp -d)
  cp "$build/$plugin" "$library/bin/$wand" "$staging/"
  "$strip" --strip-debug "$staging/$plugin"
  cp LICENSE "$staging/LICENSE.txt"
  [ ! -f "$library/LICENSE" ] || cp "$library/LICENSE" "$staging/ImageMagick-LICENSE.txt"
  [ ! -d "$library/licenses" ] || cp -r "$library/licenses" "$staging/licenses"
  # Ours lists its parts; another ImageMagick brings its own papers.
  if [ -f "$library/revisions.txt" ]; then
    bash scripts/windows-imagemagick/list-components.sh "$library" > "$staging/COMPONENTS.txt"
    sources="
$wand holds libheif and libde265 (LGPL-3.0) and LibRaw (LGPL-2.1 or
CDDL-1.0) among its parts. COMPONENTS.txt names the Debian source package
and revision of each part, with its licence and the security fixes that
revision lacks. The complete sources are Debian's source packages of
those revisions, of Debian 13 or 12 as COMPONENTS.txt names them (apt-get
source PACKAGE=REVISION); the scripts that build
this DLL from them are in velmora's sources, scripts/windows-imagemagick/
(build.sh, with its README). To use a changed library, build the DLL with
them and put it in place of this one."
  else
    sources=
  fi
  cat > "$staging/INSTALL.txt" <<NOTE
velmora $version for $host Susie plug-in hosts (image viewers)

Copy both $plugin and $wand into your viewer's plug-in folder.
Nothing else is needed: the plug-in loads the DLL from its own folder.

velmora reads every format of its ImageMagick: JPEG, PNG, GIF, TIFF, WebP,
HEIC, AVIF, BMP, JPEG 2000, PNM, PSD, camera raw files and many more. To
narrow the file extensions it claims, put a velmora.cfg beside the plug-in
or in %APPDATA%\\QUINDA, with one line such as

  extensions=*.jpg;*.png;*.gif

velmora's licence is in LICENSE.txt; ImageMagick's and those of the
libraries in $wand are in ImageMagick-LICENSE.txt and licenses/.
$sources
NOTE
  for note in INSTALL.txt COMPONENTS.txt; do
    [ ! -f "$staging/$note" ] || sed -i 's/$/\r/' "$staging/$note"
  done
  rm -f "dist/velmora-$version-win$bits.zip"
  (cd "$staging" && zip -q -r -X "$OLDPWD/dist/velmora-$version-win$bits.zip" .)
  rm -rf "$staging"
  echo "dist/velmora-$version-win$bits.zip"
done
