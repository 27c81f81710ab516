#!/usr/bin/env bash
# Makes the user bundles dist/velmora-<version>-win32.zip and -win64.zip from
# the win32 and win64 builds: the plug-in, its ImageMagick DLL, the licences
# and a short install note.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p dist
for bits in 32 64; do
  if [ $bits = 32 ]; then arch=i686 plugin=velmora.spi host="32-bit"; else arch=x86_64 plugin=velmora.sph host="64-bit"; fi
  library=$(bash scripts/windows-imagemagick/cache-dir.sh $arch)
  staging=$(mktemp -d)
  cp "build/win$bits/$plugin" "$library/bin/CORE_RL_wand_.dll" "$staging/"
  "$arch-w64-mingw32-strip" --strip-debug "$staging/$plugin"
  cp LICENSE "$staging/LICENSE.txt"
  cp "$library/LICENSE" "$staging/ImageMagick-LICENSE.txt"
  cp -r "$library/licenses" "$staging/licenses"
  cat > "$staging/INSTALL.txt" <<NOTE
velmora $version for $host Susie plug-in hosts (image viewers)

Copy both $plugin and CORE_RL_wand_.dll into your viewer's plug-in folder.
Nothing else is needed: the plug-in loads the DLL from its own folder.

velmora reads every format of its ImageMagick: PNG, JPEG, GIF, TIFF, WebP,
BMP, JPEG 2000, PNM, PSD and many more. To narrow the file extensions it
claims, put a velmora.cfg beside the plug-in or in %APPDATA%\\QUINDA, with
one line such as

  extensions=*.jpg;*.png;*.gif

ImageMagick's licence and those of the libraries in CORE_RL_wand_.dll are
in ImageMagick-LICENSE.txt and licenses/.
NOTE
  sed -i 's/$/\r/' "$staging/INSTALL.txt"
  rm -f "dist/velmora-$version-win$bits.zip"
  (cd "$staging" && zip -q -r -X "$OLDPWD/dist/velmora-$version-win$bits.zip" .)
  rm -rf "$staging"
  echo "dist/velmora-$version-win$bits.zip"
done
