"""Compares the BMP files that the Windows DLL (ImageMagick 7) and Debian's
native library (ImageMagick 6) wrote for the same pictures, and names each
difference that 7 is known to make; any other difference fails.
Usage: compare_bmp.py NATIVE_DIR WINDOWS_DIR NAME...
Prints one line per kind of difference with the pictures that show it, and
exits 1 when a picture differs in a way not listed here."""
import struct
import sys

# What ImageMagick 7's BMP writer and decoders do otherwise than 6's.
EXPECTED = {
    "endpoints": "7 writes the colour end points and gammas of the V4 and V5 header as sRGB's, where 6 writes zeros or a BMP's own",
    "v4": "7 writes the 108-byte V4 header where 6 writes the 124-byte V5 one, the same fields less the V5 tail",
    "density": "7 takes the density from the picture's EXIF data, where 6 writes none",
    "heif": "libheif 1.23 converts YCbCr to RGB with other rounding than 1.15: up to 2 levels",
}
HEIF_TOLERANCE = 2
ENDPOINTS = slice(60, 108)  # in the information header, after the bit masks and the colour space
DENSITY = slice(24, 32)


def split(data):
    offset = struct.unpack_from("<I", data, 10)[0]
    return data[14:offset], data[offset:]


def kinds_of_difference(name, native, windows):
    """The expected kinds that explain every difference, or None."""
    native_header, native_pixels = split(native)
    windows_header, windows_pixels = split(windows)
    kinds = set()
    if native_pixels != windows_pixels:
        if not name.endswith((".heic.bmp", ".avif.bmp")) or len(native_pixels) != len(windows_pixels):
            return None
        if max(abs(a - b) for a, b in zip(native_pixels, windows_pixels)) > HEIF_TOLERANCE:
            return None
        kinds.add("heif")
    # The information header's own size; the colour table or masks follow it.
    native_size = struct.unpack_from("<I", native_header, 0)[0]
    windows_size = struct.unpack_from("<I", windows_header, 0)[0]
    if native_size == 124 and windows_size == 108:
        # The size field is the only other field that then differs.
        native_header = windows_header[:4] + native_header[4:108] + native_header[124:]
        native_size = 108
        kinds.add("v4")
    if len(native_header) != len(windows_header) or native_size != windows_size:
        return None
    native_header, windows_header = bytearray(native_header), bytearray(windows_header)
    if native_size >= 108 and native_header[ENDPOINTS] != windows_header[ENDPOINTS]:
        windows_header[ENDPOINTS] = native_header[ENDPOINTS]
        kinds.add("endpoints")
    if native_header[DENSITY] != windows_header[DENSITY]:
        if any(native_header[DENSITY]):
            return None
        windows_header[DENSITY] = native_header[DENSITY]
        kinds.add("density")
    if native_header != windows_header:
        return None
    return kinds


def main(native_dir, windows_dir, names):
    seen = {kind: [] for kind in EXPECTED}
    unexplained = []
    identical = explained = 0
    for name in names:
        with open(f"{native_dir}/{name}", "rb") as f:
            native = f.read()
        with open(f"{windows_dir}/{name}", "rb") as f:
            windows = f.read()
        if native == windows:
            identical += 1
            continue
        kinds = kinds_of_difference(name, native, windows)
        if kinds is None:
            unexplained.append(name)
        else:
            explained += 1
            for kind in kinds:
                seen[kind].append(name)
    print(f"{identical} identical, {explained} different only as expected")
    for kind, pictures in seen.items():
        if pictures:
            print(f"expected: {EXPECTED[kind]}: {len(pictures)}: {' '.join(pictures)}")
    if unexplained:
        print(f"bytes differ otherwise: {' '.join(unexplained)}")
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
