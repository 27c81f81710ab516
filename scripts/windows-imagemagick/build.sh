#!/bin/bash
# Builds a self-contained Windows ImageMagick (CORE_RL_wand_.dll) for one
# architecture from Debian's source packages. Usage: build.sh i686|x86_64
set -euo pipefail
. "$(dirname "$0")/common.sh"
check_arch "${1:-}"
ARCH=$1
HOST=$ARCH-w64-mingw32

OUT=$CACHE_ROOT/imagemagick-$KEY/$ARCH
SRC=$CACHE_ROOT/src
WORK=$CACHE_ROOT/work/$KEY-$ARCH
PREFIX=$WORK/prefix
JOBS=$(nproc)

if [ -f "$OUT/stamp" ]; then
  echo "$OUT"
  exit 0
fi

CLEANUP=()
cleanup() {
  local p
  for p in "${CLEANUP[@]}"; do rm -rf -- "$p"; done
}
trap cleanup EXIT

log() { echo "== [$ARCH] $*" >&2; }

# A private apt state with deb-src entries: leaves the system's apt alone.
download_sources() {
  mkdir -p "$SRC"
  exec 8>"$SRC/.lock"
  flock 8
  local pkg ver want=()
  while read -r pkg ver; do
    [ -f "$SRC/${pkg}_${ver#*:}.dsc" ] || want+=("$pkg/$SUITE")
  done < <(source_list)
  if [ ${#want[@]} -gt 0 ]; then
    log "downloading ${want[*]}"
    local apt
    apt=$(mktemp -d)
    CLEANUP+=("$apt")
    mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial"
    # The machine's own entries, as deb-src, in either file format.
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
      [ ! -f "$f" ] || sed 's/^Types:.*/Types: deb-src/' "$f"
    done > "$apt/parts/velmora-src.sources"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ ! -f "$f" ] || sed -n 's/^deb[[:space:]]/deb-src /p' "$f"
    done > "$apt/parts/velmora-src.list"
    local opts=(-o Dir::Etc::SourceList=/dev/null
      -o Dir::Etc::SourceParts="$apt/parts"
      -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache")
    # _apt cannot write into a private folder of root's.
    [ "$(id -u)" != 0 ] || opts+=(-o APT::Sandbox::User=root)
    apt-get -q "${opts[@]}" update >&2
    (cd "$SRC" && apt-get -q "${opts[@]}" source --download-only "${want[@]}") >&2
  fi
  while read -r pkg ver; do
    if [ ! -f "$SRC/${pkg}_${ver#*:}.dsc" ]; then
      echo "error: $pkg $ver not in $SUITE; update sources.txt" >&2
      exit 1
    fi
  done < <(source_list)
  exec 8>&-
}

# Unpacks with Debian's patches applied; sets $S to the tree.
unpack() {
  local ver
  ver=$(source_list | awk -v p="$1" '$1 == p { print $2 }')
  S=$WORK/src/$1
  dpkg-source --no-copy -x "$SRC/${1}_${ver#*:}.dsc" "$S" >/dev/null
}

download_sources

# One builder per arch at a time; the other arch may run alongside.
mkdir -p "$CACHE_ROOT/imagemagick-$KEY"
exec 9>"$CACHE_ROOT/imagemagick-$KEY/$ARCH.lock"
flock 9
if [ -f "$OUT/stamp" ]; then
  echo "$OUT"
  exit 0
fi

START=$(date +%s)
rm -rf "$WORK" "$OUT"
mkdir -p "$WORK/src" "$PREFIX/lib/pkgconfig" "$PREFIX/include"

# The win32 thread model needs no winpthread DLL.
if command -v "$HOST-gcc-win32" >/dev/null; then
  CC=$HOST-gcc-win32 CXX=$HOST-g++-win32
else
  CC=$HOST-gcc CXX=$HOST-g++
fi
case $ARCH in
  # Hosts may call in with a 4-byte aligned stack; SSE code needs 16.
  i686) CPU=x86; ARCH_CFLAGS=-mstackrealign ;;
  x86_64) CPU=AMD64; ARCH_CFLAGS= ;;
esac
CFLAGS="-O2 $ARCH_CFLAGS -ffile-prefix-map=$WORK=."
export PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig PKG_CONFIG_PATH=
unset PKG_CONFIG_SYSROOT_DIR

unpack imagemagick
IMSRC=$S
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$IMSRC/debian/changelog" -STimestamp)
export SOURCE_DATE_EPOCH

CMAKE_ARGS=(
  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR="$CPU"
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX"
  -DCMAKE_RC_COMPILER="$HOST-windres"
  -DCMAKE_AR="$(command -v "$HOST-ar")"
  -DCMAKE_RANLIB="$(command -v "$HOST-ranlib")"
  -DCMAKE_FIND_ROOT_PATH="$PREFIX;/usr/$HOST"
  -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
  -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_INSTALL_PREFIX="$PREFIX"
  -DCMAKE_INSTALL_LIBDIR="$PREFIX/lib" -DCMAKE_BUILD_TYPE=None
  -DCMAKE_C_FLAGS="$CFLAGS" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF
  -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include"
)
# Absolute LIBDIR: libjpeg-turbo resolves a relative one against the cwd.
cmake_build() {
  local dir=$1
  shift
  cd "$WORK"
  cmake -S "$dir" -B "$dir/_build" -G "Unix Makefiles" "${CMAKE_ARGS[@]}" "$@" >&2
  cmake --build "$dir/_build" -j "$JOBS" >&2
  cmake --install "$dir/_build" >&2
}

# zlib: Debian's static mingw build, copied so the prefix is all we search.
log zlib
cp "/usr/$HOST/lib/libz.a" "$PREFIX/lib/"
cp "/usr/$HOST/include/zlib.h" "/usr/$HOST/include/zconf.h" "$PREFIX/include/"
ZVER=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$PREFIX/include/zlib.h")
cat > "$PREFIX/lib/pkgconfig/zlib.pc" <<EOF
prefix=$PREFIX
Name: zlib
Description: zlib compression library
Version: $ZVER
Libs: -L\${prefix}/lib -lz
Cflags: -I\${prefix}/include
EOF

log libpng
unpack libpng1.6
cmake_build "$S" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF \
  -DPNG_TESTS=OFF

log libjpeg-turbo
unpack libjpeg-turbo
cmake_build "$S" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
  -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm

log libtiff
unpack tiff
cmake_build "$S" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF \
  -Dtiff-docs=OFF -Dcxx=OFF -Dzlib=ON -Djpeg=ON -Dold-jpeg=ON -Djpeg12=OFF \
  -Dlibdeflate=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF \
  -Dtiff-opengl=OFF -Dsphinx=OFF \
  -DJPEG_LIBRARY="$PREFIX/lib/libjpeg.a" -DJPEG_INCLUDE_DIR="$PREFIX/include"

log libwebp
unpack libwebp
cmake_build "$S" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
  -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
  -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
  -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=ON

log openjpeg
unpack openjpeg2
cmake_build "$S" -DBUILD_STATIC_LIBS=ON -DBUILD_CODEC=OFF -DBUILD_DOC=OFF \
  -DBUILD_PKGCONFIG_FILES=ON

log imagemagick
cd "$IMSRC"
for p in "$HERE"/patches/*.patch; do
  patch -p1 --no-backup-if-mismatch < "$p" >&2
done
# Debian's patches touch configure.ac, and Debian regenerates likewise.
autoreconf -fi >&2
# The fixed prefix keeps build paths out of the library.
./configure --host="$HOST" --prefix=/velmora \
  --disable-shared --enable-static --without-modules --disable-openmp \
  --without-threads --enable-zero-configuration --disable-installed \
  --enable-reproducible-build --disable-docs --disable-opencl \
  --with-quantum-depth=16 --disable-hdri --without-gcc-arch \
  --with-zlib --with-png --with-jpeg --with-tiff --with-webp --with-openjp2 \
  --without-x --without-magick-plus-plus --without-perl --without-bzlib \
  --without-lzma --without-zstd --without-fontconfig --without-freetype \
  --without-raqm --without-lcms --without-xml --without-djvu --without-fftw \
  --without-fpx --without-flif --without-gslib --without-gvc --without-heic \
  --without-jbig --without-jxl --without-lqr --without-openexr \
  --without-pango --without-raw --without-rsvg --without-wmf --without-dps \
  --without-autotrace --without-gdi32 --without-dmalloc --without-jemalloc \
  --without-tcmalloc --without-umem \
  CC="$CC" CFLAGS="$CFLAGS" \
  CPPFLAGS="-I$PREFIX/include -DOPJ_STATIC" LDFLAGS="-L$PREFIX/lib" \
  LIBS=-lws2_32 >&2
make -j"$JOBS" magick/libMagickCore-6.Q16.la wand/libMagickWand-6.Q16.la >&2
make install-data-am DESTDIR="$WORK/stage" >&2

log linking CORE_RL_wand_.dll
# Order matters for static linking: users before what they use.
DELEGATES=(libtiff.a libjpeg.a libopenjp2.a libwebpmux.a libwebpdemux.a
  libwebp.a libpng16.a libz.a)
mkdir -p "$WORK/dll"
cd "$WORK/dll"
$CC -shared -o CORE_RL_wand_.dll \
  -Wl,--whole-archive "$IMSRC/wand/.libs/libMagickWand-6.Q16.a" \
  "$IMSRC/magick/.libs/libMagickCore-6.Q16.a" -Wl,--no-whole-archive \
  "${DELEGATES[@]/#/$PREFIX/lib/}" \
  -static-libgcc -lws2_32 -luser32 -ladvapi32 \
  -Wl,--export-all-symbols \
  -Wl,--exclude-libs,"$(IFS=:; echo "${DELEGATES[*]}")" \
  -Wl,--out-implib,libCORE_RL_wand_.dll.a -Wl,--no-insert-timestamp -s >&2

mkdir -p "$OUT/bin" "$OUT/lib"
cp CORE_RL_wand_.dll "$OUT/bin/"
cp libCORE_RL_wand_.dll.a "$OUT/lib/"
cp -r "$WORK/stage/velmora/include" "$OUT/include"
cp "$IMSRC/LICENSE" "$OUT/LICENSE"
# The delegates are linked in too, so their terms travel with the DLL.
mkdir "$OUT/licenses"
for d in "$WORK"/src/*/; do
  cp "$d/debian/copyright" "$OUT/licenses/$(basename "$d").copyright"
done
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$OUT/licenses/zlib.copyright"
rm -rf "$WORK"
log "done in $(( $(date +%s) - START ))s"
echo "key $KEY, built for $HOST" > "$OUT/stamp"
echo "$OUT"
