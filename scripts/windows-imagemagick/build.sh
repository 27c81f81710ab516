#!/bin/bash
# Builds a self-contained ImageMagick 7 from Debian's source packages, at the
# revisions that select-revisions.sh took, for one target: the Windows DLL
# (CORE_RL_wand_.dll) of one architecture, or a Linux shared library of the
# same parts, plain (linux) or instrumented for the fuzzers (linux-fuzz).
# Usage: build.sh i686|x86_64|linux|linux-fuzz
set -euo pipefail
. "$(dirname "$0")/common.sh"
check_arch "${1:-}"
ARCH=$1
case $ARCH in
  i686|x86_64) HOST=$ARCH-w64-mingw32 ;;
  linux*) HOST=$(gcc -dumpmachine) ;;
esac

bash "$HERE/select-revisions.sh"
KEY=$(compute_key)
OUT=$CACHE_ROOT/imagemagick-$KEY/$ARCH
WORK=$CACHE_ROOT/work/$KEY-$ARCH
PREFIX=$WORK/prefix
# Builds side by side share the cores: VELMORA_JOBS says how many each uses.
JOBS=${VELMORA_JOBS:-$(nproc)}

if [ -f "$OUT/stamp" ]; then
  echo "$OUT"
  exit 0
fi

log() { echo "== [$ARCH] $*" >&2; }

# Unpacks with Debian's patches applied, then ours (patches/<package>/, in
# name order); sets $S to the tree.
unpack() {
  local ver p
  ver=$(revision_of "$1")
  S=$WORK/src/$1
  dpkg-source --no-copy -x "$SRC/${1}_${ver#*:}.dsc" "$S" >/dev/null
  for p in "$HERE/patches/$1"/*.patch; do
    [ -f "$p" ] || continue
    patch -d "$S" -p1 --no-backup-if-mismatch < "$p" >&2
  done
}

# One builder per target at a time; the other targets may build alongside.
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

# The target's compilers and flags; everything below builds alike for all.
case $ARCH in
  i686|x86_64)
    # The posix thread model: libheif's C++ needs std::mutex and std::thread,
    # which the win32 model of this gcc lacks. The DLL links its runtime
    # statically, so it imports no libwinpthread-1.dll all the same.
    CC=$HOST-gcc-posix CXX=$HOST-g++-posix
    AR=$HOST-ar RANLIB=$HOST-ranlib
    case $ARCH in
      # Hosts may call in with a 4-byte aligned stack; SSE code needs 16.
      i686) CPU=x86; ARCH_CFLAGS=-mstackrealign ;;
      x86_64) CPU=AMD64; ARCH_CFLAGS= ;;
    esac
    CFLAGS="-O2 $ARCH_CFLAGS -ffile-prefix-map=$WORK=."
    CMAKE_TARGET=(
      -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR="$CPU"
      -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX"
      -DCMAKE_RC_COMPILER="$HOST-windres"
      -DCMAKE_AR="$(command -v "$AR")"
      -DCMAKE_RANLIB="$(command -v "$RANLIB")"
      -DCMAKE_FIND_ROOT_PATH="$PREFIX;/usr/$HOST"
    )
    CONFIGURE_TARGET=(--host="$HOST")
    # The library's locks are Windows' own, whatever this says.
    THREADS=--without-threads
    SYSTEM_LIBS=-lws2_32
    ;;
  linux*)
    # Position-independent: all of it goes into one shared library.
    AR=ar RANLIB=ranlib
    case $ARCH in
      linux)
        CC=gcc CXX=g++
        CFLAGS="-O2 -g1 -fPIC -ffile-prefix-map=$WORK=." ;;
      # The library and every delegate under ASan and UBSan, with the
      # coverage that libFuzzer steers by; a finding stops the run, as in
      # velmora's own fuzz build. (nasm's code is not instrumented.)
      linux-fuzz)
        CC=clang CXX=clang++
        CFLAGS="-O1 -gline-tables-only -fPIC -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer-no-link -ffile-prefix-map=$WORK=."
        # configure's and CMake's test programs may leak; that is no finding.
        export ASAN_OPTIONS=detect_leaks=0 ;;
    esac
    # Only the prefix is searched: the system's own -dev packages of the
    # same libraries (ImageMagick 6's) must not be found.
    CMAKE_TARGET=(
      -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX"
      -DCMAKE_AR="$(command -v "$AR")"
      -DCMAKE_RANLIB="$(command -v "$RANLIB")"
      -DCMAKE_FIND_ROOT_PATH="$PREFIX"
      -DCMAKE_POSITION_INDEPENDENT_CODE=ON
      # The C library's libm, outside the prefix (libtiff asks for it).
      -DCMath_LIBRARY="$($CC -print-file-name=libm.so)"
      # xz's sandbox is its tools', which are not used; its check refuses
      # the sanitizers' flags.
      -DXZ_SANDBOX=no
    )
    CONFIGURE_TARGET=(--with-pic)
    # Only the library's locks (pthread mutexes): without them a host that
    # calls in from several threads corrupts its caches. It starts no thread
    # of its own (no OpenMP, no distributed cache).
    THREADS=--with-threads
    SYSTEM_LIBS=-lm
    ;;
esac
# Static builds of these libraries: without the defines their headers
# declare the functions as DLL imports. (ImageMagick's Windows header asks
# bzlib.h for pointers to a bzip2 DLL's functions; BZ_EXPORT keeps them
# functions.) Elsewhere they change nothing.
STATIC_DEFINES="-DOPJ_STATIC -DLZMA_API_STATIC -DLIBRAW_NODLL -DBZ_EXPORT -DLIBHEIF_STATIC_BUILD"
export PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig PKG_CONFIG_PATH=
unset PKG_CONFIG_SYSROOT_DIR

unpack imagemagick
IMSRC=$S
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$IMSRC/debian/changelog" -STimestamp)
export SOURCE_DATE_EPOCH

CMAKE_ARGS=(
  "${CMAKE_TARGET[@]}"
  -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
  -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_INSTALL_PREFIX="$PREFIX"
  -DCMAKE_INSTALL_LIBDIR="$PREFIX/lib" -DCMAKE_BUILD_TYPE=None
  -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CFLAGS"
  -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF
  -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include"
)
# Absolute LIBDIR: libjpeg-turbo resolves a relative one against the cwd.
cmake_build() {
  local dir=$1
  shift
  cd "$WORK"
  cmake -S "$dir" -B "$dir/_build" -G Ninja "${CMAKE_ARGS[@]}" "$@" >&2
  cmake --build "$dir/_build" -j "$JOBS" >&2
  cmake --install "$dir/_build" >&2
}

# Compiles the given sources of $S in parallel into the static library $1.
# Called from $S, so that the file names are relative to it.
compile_archive() {
  local archive=$1 compiler=$2 flags=$3
  shift 3
  mkdir -p _objects
  printf '%s\n' "$@" | xargs -P "$JOBS" -I{} sh -c \
    "$compiler $flags -c {} -o _objects/\$(echo {} | tr / _).o" >&2
  "$AR" rcs "$PREFIX/lib/$archive" _objects/*.o
}

# A pkg-config file for a library built without one.
pkg_config_file() {
  local name=$1 version=$2 libs=$3 cflags=$4
  cat > "$PREFIX/lib/pkgconfig/$name.pc" <<EOF
prefix=$PREFIX
Name: $name
Description: $name
Version: $version
Libs: -L\${prefix}/lib $libs
Cflags: -I\${prefix}/include $cflags
EOF
}

# zlib's own builds are a configure script of its own for Unix, CMake, and
# a Makefile for MinGW: its few sources are compiled here directly, and its
# zconf.h says, as its configure would write it, that the system has
# unistd.h and stdarg.h (MinGW has both).
log zlib
unpack zlib
cd "$S"
sed -i -e '/^#ifdef HAVE_UNISTD_H.* may be/s/def HAVE_UNISTD_H\(.*\) may be/ 1\1 was/' \
  -e '/^#ifdef HAVE_STDARG_H.* may be/s/def HAVE_STDARG_H\(.*\) may be/ 1\1 was/' zconf.h
compile_archive libz.a "$CC" "$CFLAGS" adler32.c compress.c crc32.c deflate.c \
  gzclose.c gzlib.c gzread.c gzwrite.c infback.c inffast.c inflate.c inftrees.c \
  trees.c uncompr.c zutil.c
cp "$S/zlib.h" "$S/zconf.h" "$PREFIX/include/"
pkg_config_file zlib "$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$S/zlib.h")" -lz ""

log libpng
unpack libpng1.6
cmake_build "$S" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF \
  -DPNG_TESTS=OFF

log libjpeg-turbo
unpack libjpeg-turbo
cmake_build "$S" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
  -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm

# xz: liblzma only; its tools are not needed.
log xz-utils
unpack xz-utils
cmake_build "$S" -DCMAKE_C_FLAGS="$CFLAGS -DLZMA_API_STATIC"
rm -f "$PREFIX"/bin/xz*.exe
[ -f "$PREFIX/lib/pkgconfig/liblzma.pc" ] ||
  pkg_config_file liblzma "$(sed -n 's/^#define LZMA_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)/\2/p' "$S/src/liblzma/api/lzma/version.h" | paste -sd.)" -llzma -DLZMA_API_STATIC

log libzstd
unpack libzstd
cmake_build "$S/build/cmake" -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON \
  -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF -DZSTD_BUILD_CONTRIB=OFF \
  -DZSTD_MULTITHREAD_SUPPORT=OFF -DZSTD_LEGACY_SUPPORT=OFF

# bzip2 and libdeflate come with a plain Makefile for Unix only: their few
# sources are compiled here directly.
log bzip2
unpack bzip2
cd "$S"
compile_archive libbz2.a "$CC" "$CFLAGS -D_FILE_OFFSET_BITS=64" \
  blocksort.c huffman.c crctable.c randtable.c compress.c decompress.c bzlib.c
cp "$S/bzlib.h" "$PREFIX/include/"

log libdeflate
unpack libdeflate
cd "$S"
compile_archive libdeflate.a "$CC" "$CFLAGS -I." lib/*.c lib/x86/*.c
cp "$S/libdeflate.h" "$PREFIX/include/"
# libtiff's pkg-config file requires it, and ImageMagick's configure asks that.
pkg_config_file libdeflate "$(sed -n 's/^#define LIBDEFLATE_VERSION_STRING[[:space:]]*"\(.*\)"/\1/p' "$S/libdeflate.h")" -ldeflate ""

log libwebp
unpack libwebp
cmake_build "$S" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
  -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
  -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
  -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=ON

log libtiff
unpack tiff
cmake_build "$S" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF \
  -Dtiff-docs=OFF -Dcxx=OFF -Dzlib=ON -Djpeg=ON -Dold-jpeg=ON -Djpeg12=OFF \
  -Dlibdeflate=ON -Dlzma=ON -Dzstd=ON -Dwebp=ON -Dpixarlog=ON \
  -Djbig=OFF -Dlerc=OFF -Dtiff-opengl=OFF -Dsphinx=OFF \
  -DCMAKE_C_FLAGS="$CFLAGS -DLZMA_API_STATIC" \
  -DJPEG_LIBRARY="$PREFIX/lib/libjpeg.a" -DJPEG_INCLUDE_DIR="$PREFIX/include" \
  -DDeflate_LIBRARY="$PREFIX/lib/libdeflate.a" -DDeflate_INCLUDE_DIR="$PREFIX/include" \
  -DLIBLZMA_LIBRARY="$PREFIX/lib/liblzma.a" -DLIBLZMA_INCLUDE_DIR="$PREFIX/include" \
  -DZSTD_LIBRARY="$PREFIX/lib/libzstd.a" -DZSTD_INCLUDE_DIR="$PREFIX/include" \
  -DWebP_LIBRARY="$PREFIX/lib/libwebp.a" -DWebP_INCLUDE_DIR="$PREFIX/include"

log openjpeg
unpack openjpeg2
cmake_build "$S" -DBUILD_STATIC_LIBS=ON -DBUILD_CODEC=OFF -DBUILD_DOC=OFF \
  -DBUILD_PKGCONFIG_FILES=ON

log lcms2
unpack lcms2
cd "$S"
compile_archive liblcms2.a "$CC" "$CFLAGS -Iinclude" src/*.c
cp "$S/include/lcms2.h" "$S/include/lcms2_plugin.h" "$PREFIX/include/"
pkg_config_file lcms2 "$(revision_of lcms2 | sed 's/-.*//')" -llcms2 ""

log libde265
unpack libde265
cmake_build "$S" -DENABLE_SDL=OFF -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF

log dav1d
unpack dav1d
case $ARCH in
  i686|x86_64)
    cat > "$WORK/meson-cross.txt" <<EOF
[binaries]
c = '$CC'
ar = '$AR'
strip = '$HOST-strip'
windres = '$HOST-windres'
[host_machine]
system = 'windows'
cpu_family = '$( [ "$ARCH" = i686 ] && echo x86 || echo x86_64 )'
cpu = '$ARCH'
endian = 'little'
EOF
    MESON_TARGET=(--cross-file "$WORK/meson-cross.txt") ;;
  linux*)
    # The flags are linked with too: the sanitizers' run time.
    cat > "$WORK/meson-native.txt" <<EOF
[binaries]
c = '$CC'
ar = '$AR'
[built-in options]
c_link_args = [$(printf "'%s', " $CFLAGS)]
EOF
    MESON_TARGET=(--native-file "$WORK/meson-native.txt") ;;
esac
(cd "$S" && meson setup _build "${MESON_TARGET[@]}" \
  --prefix "$PREFIX" --libdir lib --buildtype plain -Dc_args="$CFLAGS" \
  -Ddefault_library=static -Denable_tools=false -Denable_examples=false \
  -Denable_tests=false -Denable_docs=false -Dlogging=false >&2 &&
  meson compile -C _build -j "$JOBS" >&2 && meson install -C _build >&2)

# Decoders only: no encoder, and no plug-ins loaded from the disk.
log libheif
unpack libheif
cmake_build "$S" -DWITH_EXAMPLES=OFF -DENABLE_PLUGIN_LOADING=OFF \
  -DWITH_LIBDE265=ON -DWITH_LIBDE265_PLUGIN=OFF \
  -DWITH_DAV1D=ON -DWITH_DAV1D_PLUGIN=OFF -DWITH_X265=OFF \
  -DWITH_AOM_ENCODER=OFF -DWITH_AOM_DECODER=OFF -DWITH_SvtEnc=OFF \
  -DWITH_RAV1E=OFF -DWITH_FUZZERS=OFF \
  -DCMAKE_C_FLAGS="$CFLAGS -DLIBDE265_STATIC_BUILD" -DCMAKE_CXX_FLAGS="$CFLAGS -DLIBDE265_STATIC_BUILD" \
  -DLIBDE265_INCLUDE_DIR="$PREFIX/include" -DLIBDE265_LIBRARY="$PREFIX/lib/libde265.a" \
  -DDAV1D_INCLUDE_DIR="$PREFIX/include" -DDAV1D_LIBRARY="$PREFIX/lib/libdav1d.a"

# LibRaw's own build needs autoreconf and a C++ configure; its library is
# its sources, reentrant (libraw_r), with JPEG for lossy DNG, zlib for
# Deflate-compressed DNG and the X3F tools for Sigma's raws.
log libraw
unpack libraw
cd "$S"
LIBRAW_FLAGS="$CFLAGS -I. -w -DLIBRAW_NODLL -DUSE_JPEG -DUSE_ZLIB -DUSE_X3FTOOLS -I$PREFIX/include"
LIBRAW_SOURCES=$(ls src/*.cpp src/*/*.cpp | grep -v '_ph\.cpp$')
# clang takes four to five minutes to optimise the DCB demosaic under UBSan,
# the longest step of the instrumented build, for a demosaic that a read
# takes only when its caller sets dng:interpolation-quality, as velmora
# never does: there that file is compiled unoptimised, with the same checks.
if [ "$ARCH" = linux-fuzz ]; then
  compile_archive libraw_r.a "$CXX" "$LIBRAW_FLAGS -O0" src/demosaic/dcb_demosaic.cpp
  LIBRAW_SOURCES=$(echo "$LIBRAW_SOURCES" | grep -v '^src/demosaic/dcb_demosaic\.cpp$')
fi
compile_archive libraw_r.a "$CXX" "$LIBRAW_FLAGS" $LIBRAW_SOURCES
mkdir -p "$PREFIX/include/libraw"
cp "$S"/libraw/*.h "$PREFIX/include/libraw/"
pkg_config_file libraw_r "$(sed -n 's/^#define LIBRAW_MAJOR_VERSION \([0-9]*\)/\1/p' "$S/libraw/libraw_version.h").$(sed -n 's/^#define LIBRAW_MINOR_VERSION \([0-9]*\)/\1/p' "$S/libraw/libraw_version.h")" \
  "-lraw_r -ljpeg -lz" "-I\${prefix}/include/libraw -DLIBRAW_NODLL"

log imagemagick
cd "$IMSRC"
# Debian's patches touch configure.ac, and Debian regenerates likewise.
autoreconf -fi >&2
# The fixed prefix keeps build paths out of the library. heic.c includes
# <heif.h> on Windows, not <libheif/heif.h>. configure links its plain
# -ltiff test, so the static TIFF library's own dependencies go in LIBS.
# bzlib.h declares its functions stdcall on Windows, which configure's
# undeclared-call test of the 32-bit library cannot link: the answer is
# given. C++ (libheif, LibRaw) is linked into the DLL later, by hand.
./configure "${CONFIGURE_TARGET[@]}" --prefix=/velmora \
  --disable-shared --enable-static --without-modules --disable-openmp \
  "$THREADS" --enable-zero-configuration --disable-installed \
  --enable-reproducible-build --disable-docs --disable-opencl \
  --with-quantum-depth="$QUANTUM" --disable-hdri --without-gcc-arch \
  --with-zlib --with-png --with-jpeg --with-tiff --with-webp --with-openjp2 \
  --with-bzlib --with-lzma --with-zstd --with-lcms --with-heic --with-raw \
  --without-x --without-magick-plus-plus --without-perl \
  --without-fontconfig --without-freetype \
  --without-raqm --without-xml --without-djvu --without-fftw \
  --without-fpx --without-flif --without-gslib --without-gvc \
  --without-jbig --without-jxl --without-lqr --without-openexr \
  --without-pango --without-rsvg --without-wmf --without-dps \
  --without-autotrace --without-gdi32 --without-dmalloc --without-jemalloc \
  --without-tcmalloc --without-umem --without-mtmalloc \
  --without-utilities --disable-dpc --without-zip --without-uhdr --without-dmr \
  ac_cv_lib_bz2_BZ2_bzDecompress=yes \
  CC="$CC" CFLAGS="$CFLAGS" \
  CPPFLAGS="-I$PREFIX/include -I$PREFIX/include/libheif $STATIC_DEFINES" \
  LDFLAGS="-L$PREFIX/lib" \
  LIBS="-lwebp -lzstd -llzma -ldeflate -ljpeg -lz $SYSTEM_LIBS" >&2
# Every delegate asked for must have been found: a missing one would
# silently drop formats (MIFF even falls back to reading BZip data raw).
for delegate in BZLIB HEIC JPEG LCMS LIBOPENJP2 LZMA PNG RAW_R TIFF WEBP ZLIB ZSTD; do
  grep -q "^#define ${delegate}_DELEGATE 1" config/config.h || {
    echo "error: ImageMagick's configure did not take the $delegate delegate" >&2
    exit 1
  }
done
make -j"$JOBS" "MagickCore/libMagickCore-7.Q$QUANTUM.la" "MagickWand/libMagickWand-7.Q$QUANTUM.la" >&2
make install-data-am DESTDIR="$WORK/stage" >&2

# Order matters for static linking: users before what they use.
DELEGATES=(libraw_r.a libheif.a libde265.a libdav1d.a libtiff.a libwebpmux.a
  libwebpdemux.a libwebp.a libsharpyuv.a libjpeg.a libopenjp2.a libpng16.a liblcms2.a
  libzstd.a liblzma.a libdeflate.a libbz2.a libz.a)
WAND_ARCHIVES=("$IMSRC/MagickWand/.libs/libMagickWand-7.Q$QUANTUM.a"
  "$IMSRC/MagickCore/.libs/libMagickCore-7.Q$QUANTUM.a")
case $ARCH in
  i686|x86_64)
    log linking CORE_RL_wand_.dll
    mkdir -p "$WORK/dll"
    cd "$WORK/dll"
    # -static: the C++ runtime and winpthread go inside, not beside, the DLL.
    $CXX -shared -o CORE_RL_wand_.dll \
      -Wl,--whole-archive "${WAND_ARCHIVES[@]}" -Wl,--no-whole-archive \
      "${DELEGATES[@]/#/$PREFIX/lib/}" \
      -static -static-libgcc -static-libstdc++ -lws2_32 -luser32 -ladvapi32 \
      -Wl,--export-all-symbols \
      -Wl,--exclude-libs,"$(IFS=:; echo "${DELEGATES[*]}"):libwinpthread.a:libstdc++.a" \
      -Wl,--out-implib,libCORE_RL_wand_.dll.a -Wl,--no-insert-timestamp -s >&2
    mkdir -p "$OUT/bin" "$OUT/lib"
    cp CORE_RL_wand_.dll "$OUT/bin/"
    cp libCORE_RL_wand_.dll.a "$OUT/lib/"
    ;;
  linux*)
    LIBRARY=libMagickWand-7.Q$QUANTUM.so
    log linking "$LIBRARY"
    mkdir -p "$WORK/so"
    cd "$WORK/so"
    # The delegates' symbols stay inside: a host may load the system's own
    # libpng or libtiff beside this library. A sanitised library leaves the
    # sanitizers' symbols to the program that loads it.
    [ "$ARCH" = linux ] && NO_UNDEFINED=-Wl,--no-undefined || NO_UNDEFINED=
    $CXX -shared -o "$LIBRARY" -Wl,-soname,"$LIBRARY" $CFLAGS \
      -Wl,--whole-archive "${WAND_ARCHIVES[@]}" -Wl,--no-whole-archive \
      "${DELEGATES[@]/#/$PREFIX/lib/}" -lm -lpthread \
      -Wl,--exclude-libs,"$(IFS=:; echo "${DELEGATES[*]}")" $NO_UNDEFINED >&2
    mkdir -p "$OUT/lib/pkgconfig"
    cp "$LIBRARY" "$OUT/lib/"
    # For builds other than velmora's (which reads the folder itself).
    cat > "$OUT/lib/pkgconfig/MagickWand.pc" <<EOF
prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include/ImageMagick-7
Name: MagickWand
Description: ImageMagick 7's wand interface, every delegate inside (velmora's $ARCH build)
Version: $(revision_of imagemagick | sed 's/^[0-9]*://; s/[+-].*//')
Libs: -L\${libdir} -lMagickWand-7.Q$QUANTUM
Cflags: -I\${includedir} -DMAGICKCORE_HDRI_ENABLE=0 -DMAGICKCORE_QUANTUM_DEPTH=$QUANTUM
EOF
    ;;
esac
cp -r "$WORK/stage/velmora/include" "$OUT/include"
cp "$IMSRC/LICENSE" "$OUT/LICENSE"
# The delegates are linked in too, so their terms travel with the DLL.
mkdir "$OUT/licenses"
for d in "$WORK"/src/*/; do
  cp "$d/debian/copyright" "$OUT/licenses/$(basename "$d").copyright"
done
case $ARCH in
  i686|x86_64)
    # And so do mingw-w64's runtime (winpthreads among it) and GCC's C++ runtime.
    cp /usr/share/doc/mingw-w64-common/copyright "$OUT/licenses/mingw-w64.copyright"
    cp /usr/share/doc/gcc-mingw-w64-base/copyright "$OUT/licenses/gcc-runtime.copyright"
    BUILT_WITH="mingw-w64-common:mingw-w64 gcc-mingw-w64-base:gcc-mingw-w64" ;;
  # The C and C++ run times stay the system's own.
  linux) BUILT_WITH="gcc:gcc" ;;
  linux-fuzz) BUILT_WITH="clang:clang" ;;
esac
# What was built from: the revision taken and the newest listed, per package.
cp "$REVISIONS" "$OUT/revisions.txt"
for package in $BUILT_WITH; do
  echo "${package#*:} $(dpkg-query -W -f='${Version}' "${package%:*}")"
done >> "$OUT/revisions.txt"
rm -rf "$WORK"
log "done in $(( $(date +%s) - START ))s"
echo "key $KEY, built for $HOST at quantum depth $QUANTUM" > "$OUT/stamp"
echo "$OUT"
