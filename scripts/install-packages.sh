#!/usr/bin/env bash
# Installs every Debian package that velmora's builds and tests need. Run as
# root on a fresh Debian 12 machine; does nothing when all are there.
set -euo pipefail

packages=(
  # the native module and its tests
  build-essential cmake pkg-config
  libmagickwand-6.q16-dev imagemagick webp python3
  googletest libgtest-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  clang libclang-rt-14-dev
  # Pillow, the independent decoder that pictures are compared with, and
  # memcheck over the regression inputs
  python3-pil valgrind
  # the Windows deliverables, their image library and Wine to test them
  mingw-w64 g++-mingw-w64-i686 g++-mingw-w64-x86-64 nasm
  dpkg-dev autoconf automake libtool make patch xz-utils
  # the library's delegates: dav1d builds with meson, the CMake ones with ninja
  meson ninja-build
  wine wine64 wine32:i386
  # the test pictures of the Windows library's formats, and colour profiles
  # to make pictures in other colour spaces with
  libheif-examples libtiff-tools icc-profiles-free colord-data
  # the bundles
  zip unzip
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-packages: missing ${missing[*]}; run this script as root" >&2
  exit 1
fi
# 32-bit Wine needs the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -q
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
