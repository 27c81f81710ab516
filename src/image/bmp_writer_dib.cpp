#include "image/bmp_writer_dib.h"

#include <string.h>

#include "image/library_failure.h"
#include "image/wand_library.h"

namespace {

const size_t kFileHeaderSize = 14;  // the BMP file header, which no host gets

uint32_t LittleEndian32(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void PutLittleEndian32(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

const size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
const uint32_t kBiRgb = 0, kBiBitFields = 3;

// The two blocks' bytes: the blob cut at its pixel offset, the pixel block
// holding the rows alone (the library may write a colour profile after
// them); for 32-bit bit fields with alpha behind a V4 or V5 header, the same
// rows under a 40-byte BI_RGB header, which carries the alpha in each
// pixel's fourth byte as the masks say.
struct DibParts {
  const unsigned char* header;
  size_t headerSize;
  const unsigned char* pixels;
  size_t pixelSize;
  unsigned char plainHeader[kInfoHeaderSize];
};

bool HasAlphaBitFields(const unsigned char* info, size_t size) {
  // A header holds the four masks from byte 40 on when it is 56 bytes or more.
  return size >= 56 && LittleEndian32(info) >= 56 && (info[14] | (info[15] << 8)) == 32 &&
         LittleEndian32(info + 16) == kBiBitFields && LittleEndian32(info + 40) == 0x00FF0000 &&
         LittleEndian32(info + 44) == 0x0000FF00 && LittleEndian32(info + 48) == 0x000000FF &&
         LittleEndian32(info + 52) == 0xFF000000;
}

// False when the pixel offset lies outside the blob.
bool CutBmp(const unsigned char* blob, size_t blobLength, DibParts* parts) {
  size_t pixelOffset = blobLength >= kFileHeaderSize ? LittleEndian32(blob + 10) : 0;
  if (pixelOffset < kFileHeaderSize || pixelOffset > blobLength) return false;
  parts->header = blob + kFileHeaderSize;
  parts->headerSize = pixelOffset - kFileHeaderSize;
  parts->pixels = blob + pixelOffset;
  parts->pixelSize = blobLength - pixelOffset;
  if (parts->headerSize < kInfoHeaderSize) return true;
  const unsigned char* info = parts->header;
  uint32_t compression = LittleEndian32(info + 16);
  if (compression == kBiRgb || compression == kBiBitFields) {
    uint64_t width = LittleEndian32(info + 4);
    int32_t height = static_cast<int32_t>(LittleEndian32(info + 8));
    uint64_t rows = height < 0 ? 0u - static_cast<uint32_t>(height) : static_cast<uint32_t>(height);
    uint64_t stride = (width * (info[14] | (info[15] << 8)) + 31) / 32 * 4;
    // Rows that would take more than the blob has leave it as it is.
    if (rows != 0 && stride <= parts->pixelSize / rows) parts->pixelSize = static_cast<size_t>(stride * rows);
  }
  if (HasAlphaBitFields(info, parts->headerSize)) {
    memcpy(parts->plainHeader, info, kInfoHeaderSize);
    PutLittleEndian32(parts->plainHeader, kInfoHeaderSize);
    PutLittleEndian32(parts->plainHeader + 16, kBiRgb);
    parts->header = parts->plainHeader;
    parts->headerSize = kInfoHeaderSize;
  }
  return true;
}

// Each block is fixed memory, so its handle is its address.
HLOCAL NewBlock(const unsigned char* bytes, size_t size) {
  HLOCAL block = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, size);
  if (block != nullptr) memcpy(block, bytes, size);
  return block;
}

}  // namespace

ResultCode DibByBmpWriter(MagickWand* wand, HLOCAL* bitmapInfoOut, HLOCAL* bitsOut) {
  if (wandLibrary.MagickSetFormat(wand, "BMP") == MagickFalse) return kResultFileReadError;
  // The plainest DIB, which every host reads: a 40-byte BITMAPINFOHEADER and
  // BI_RGB rows, never RLE8. Without alpha the writer's BMP3 form is that
  // DIB. A picture with alpha it writes as 32-bit bit fields behind a V4 or
  // V5 header, whose rows CutBmp puts under a BI_RGB header (its BMP3 form of
  // them would whiten the colour of every transparent pixel).
  wandLibrary.MagickSetCompression(wand, NoCompression);
  if (wandLibrary.MagickGetImageAlphaChannel(wand) == MagickFalse) {
    wandLibrary.MagickSetOption(wand, "bmp:format", "bmp3");
  }
  size_t blobLength = 0;
  unsigned char* blob = wandLibrary.MagickGetImageBlob(wand, &blobLength);
  if (blob == nullptr) return LibraryFailure(wand, kResultBrokenData);
  ResultCode result = kResultBrokenData;
  // The pictures go back to the library before the blocks are taken, so
  // that a large picture's pixels and its two blocks are never all held at
  // once (a 32-bit host has 2 GiB of address space for everything).
  wandLibrary.ClearMagickWand(wand);
  DibParts parts;
  if (CutBmp(blob, blobLength, &parts)) {
    // Stored at once, so that GetPictureW finds a header block to give back
    // when the pixel block is not available.
    *bitmapInfoOut = NewBlock(parts.header, parts.headerSize);
    result = kResultOutOfMemory;
    if (*bitmapInfoOut != nullptr) {
      *bitsOut = NewBlock(parts.pixels, parts.pixelSize);
      if (*bitsOut != nullptr) result = kResultSuccess;
    }
  }
  wandLibrary.MagickRelinquishMemory(blob);
  return result;
}
