// How a host reads a DIB header block: where the masks, the colour table and
// the pixels are, how wide a row is, and which bits of it are pixels. The
// tool and the tests read every DIB through this one reading.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

// biCompression values that keep rows of pixels as they are.
enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3, kBiAlphaBitFields = 6 };

// bV5CSType of a header whose profile the bitmap carries or names.
const uint32_t kProfileEmbedded = 0x4D424544;  // 'MBED'
const uint32_t kProfileLinked = 0x4C494E4B;    // 'LINK'

struct DibLayout {
  uint32_t infoSize = 0;  // biSize
  int32_t width = 0;
  int32_t height = 0;  // negative for a top-down bitmap
  uint32_t rows = 0;
  int bitCount = 0;
  uint32_t compression = 0;
  uint32_t sizeImage = 0;
  int32_t xPelsPerMeter = 0;  // the density, 0 where the picture gives none
  int32_t yPelsPerMeter = 0;
  uint32_t coloursUsed = 0;  // biClrUsed as written
  // Red, green, blue and alpha as a host applies them; alpha 0 means opaque.
  uint32_t masks[4] = {0, 0, 0, 0};
  // Masks that follow a 40-byte header: 12 bytes for BI_BITFIELDS, 16 for
  // BI_ALPHABITFIELDS. Later headers hold them inside.
  size_t maskBytes = 0;
  size_t colourTableOffset = 0;  // infoSize + maskBytes
  size_t colours = 0;            // entries of the colour table a host reads
  size_t headerSize = 0;         // the whole BITMAPINFO: header, masks, colour table
  bool uncompressed = false;     // rows of `stride` bytes (BI_RGB and both bit-field forms)
  uint64_t rowBits = 0;          // bits of a row that are pixels
  uint64_t stride = 0;           // bytes of a row, padded to 4
  uint64_t pixelSize = 0;        // the rows, or biSizeImage for compressed pixels
  // A V5 header's profile: where it starts, counted from the header's first
  // byte across the header block and the pixel block, and its size.
  uint32_t colourSpace = 0;
  bool hasProfile = false;
  uint32_t profileOffset = 0;
  uint32_t profileSize = 0;
};

// Reads the header from the first `available` bytes of a header block.
// False when the header makes no sense or its masks lie beyond `available`.
bool ReadDibLayout(const void* header, size_t available, DibLayout* layout);

// The raw value of pixel (x, y) of uncompressed rows, y counted as stored
// (row 0 first in the block).
uint32_t PixelValue(const DibLayout& layout, const unsigned char* pixels, uint32_t x, uint32_t y);

// The 8-bit value of a channel under its mask.
unsigned char ChannelValue(uint32_t pixel, uint32_t mask);

// True when the pixel rows of two uncompressed DIBs of this layout hold the
// same pixel bits; the padding after each row's last pixel is not compared.
// Compressed pixels compare as biSizeImage bytes.
bool SamePixelBits(const DibLayout& layout, const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                   uint64_t* firstDifference);
