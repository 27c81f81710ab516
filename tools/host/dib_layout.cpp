/*
 * Turns a raw DIB header into a DibLayout, then reads and compares pixels through it.
 * ReadDibLayout derives the sizes, offsets and masks; PixelValue and SamePixelBits rely on its
 * stride, bit count and row count, so they need a layout it accepted. ChannelValue scales a field
 * of a pixel value to 8 bits by one of the masks. Nothing is kept between calls.
 */
#include "host/dib_layout.h"

#include <string.h>

#include <algorithm>

namespace {

// Assembles little-endian bytes at any alignment; the cast keeps a top byte of 0x80 or more from
// shifting into the sign bit of an int.
uint32_t Read32(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// More entries than any picture needs: a header asking for them is garbage.
const uint32_t kMostColours = 65536;

}  // namespace

// Fills a local copy and stores it only at the end, so a refused header leaves a default layout.
// The colour table, profile and pixels are measured but not checked against available; that is
// left to the caller.
bool ReadDibLayout(const void* header, size_t available, DibLayout* layout) {
  *layout = DibLayout();
  const unsigned char* bytes = static_cast<const unsigned char*>(header);
  if (available < 40) return false;
  DibLayout l;
  l.infoSize = Read32(bytes);
  if (l.infoSize < 40 || l.infoSize > 124 || l.infoSize > available) return false;
  l.width = static_cast<int32_t>(Read32(bytes + 4));
  l.height = static_cast<int32_t>(Read32(bytes + 8));
  if (l.width <= 0 || l.height == 0) return false;
  // A negative height marks top-down rows. Subtracting as unsigned gives 2147483648 for the lowest
  // int32_t, where negating it would overflow.
  l.rows = l.height < 0 ? 0u - static_cast<uint32_t>(l.height) : static_cast<uint32_t>(l.height);
  l.bitCount = bytes[14] | (bytes[15] << 8);
  l.compression = Read32(bytes + 16);
  l.sizeImage = Read32(bytes + 20);
  l.xPelsPerMeter = static_cast<int32_t>(Read32(bytes + 24));
  l.yPelsPerMeter = static_cast<int32_t>(Read32(bytes + 28));
  l.coloursUsed = Read32(bytes + 32);

  if (l.compression == kBiBitFields || l.compression == kBiAlphaBitFields) {
    // The masks start at byte 40 in every header version: after a 40-byte
    // header, inside the later ones. A BITMAPV3 header or later always has
    // room for the alpha mask.
    size_t end = l.compression == kBiAlphaBitFields ? 56 : 52;
    // A 40-byte header with three masks gives 52 - 40 = 12 extra bytes, so the colour table starts
    // at 52; a 56-byte header gives 0.
    l.maskBytes = end > l.infoSize ? end - l.infoSize : 0;
    if (l.infoSize >= 56) end = 56;
    if (end > available) return false;
    for (size_t m = 0; 40 + 4 * m < end; ++m) l.masks[m] = Read32(bytes + 40 + 4 * m);
  } else if (l.compression == kBiRgb && l.bitCount == 16) {
    const uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
    memcpy(l.masks, masks, sizeof masks);
  } else if (l.compression == kBiRgb && l.bitCount > 16) {
    const uint32_t masks[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0};
    memcpy(l.masks, masks, sizeof masks);
  }
  l.colourTableOffset = l.infoSize + l.maskBytes;
  // Zero colours used means a full table up to 8 bits, 256 entries at 8, but no table at higher
  // depths.
  uint32_t colours = l.bitCount >= 1 && l.bitCount <= 8 && l.coloursUsed == 0 ? 1u << l.bitCount : l.coloursUsed;
  if (colours > kMostColours) return false;
  l.colours = colours;
  l.headerSize = l.colourTableOffset + 4 * l.colours;

  l.uncompressed = l.compression == kBiRgb || l.compression == kBiBitFields || l.compression == kBiAlphaBitFields;
  l.rowBits = static_cast<uint64_t>(l.width) * static_cast<uint64_t>(l.bitCount);
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, hence 16 bytes.
  l.stride = (l.rowBits + 31) / 32 * 4;
  l.pixelSize = l.uncompressed ? l.stride * l.rows : l.sizeImage;

  if (l.infoSize >= 108) l.colourSpace = Read32(bytes + 56);
  if (l.infoSize >= 124 && (l.colourSpace == kProfileEmbedded || l.colourSpace == kProfileLinked)) {
    l.hasProfile = true;
    l.profileOffset = Read32(bytes + 112);
    l.profileSize = Read32(bytes + 116);
  }
  *layout = l;
  return true;
}

// Row y counts in stored order, whatever the sign of the height. Up to 8 bits the result is a
// colour table index. Neither coordinate is checked.
uint32_t PixelValue(const DibLayout& layout, const unsigned char* pixels, uint32_t x, uint32_t y) {
  const unsigned char* row = pixels + y * layout.stride;
  switch (layout.bitCount) {
    case 1:
    case 2:
    case 4:
    case 8: {
      uint64_t bit = static_cast<uint64_t>(x) * layout.bitCount;
      // The first pixel of a byte is in its high bits.
      return (row[bit / 8] >> (8 - layout.bitCount - bit % 8)) & ((1u << layout.bitCount) - 1);
    }
    case 16: return row[2 * x] | (row[2 * x + 1] << 8);
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    case 32: return Read32(row + 4 * static_cast<size_t>(x));
    default: return 0;
  }
}

// A missing mask yields 255, so a pixel without alpha reads as opaque. With mask 0x03E0 the shift
// is 5 and the maximum 31, so a field of 16 becomes 131, rounded down.
unsigned char ChannelValue(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 255;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  uint64_t maximum = mask >> shift;
  return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / maximum);
}

// A buffer that ends too early counts as different at its end. The offset is also 0 on a match, so
// only the return value tells the two apart.
bool SamePixelBits(const DibLayout& layout, const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                   uint64_t* firstDifference) {
  *firstDifference = 0;
  if (!layout.uncompressed) {
    size_t length = static_cast<size_t>(layout.pixelSize);
    for (size_t i = 0; i < length; ++i) {
      if (i >= a.size() || i >= b.size() || a[i] != b[i]) {
        *firstDifference = i;
        return false;
      }
    }
    return true;
  }
  uint64_t wholeBytes = layout.rowBits / 8;
  unsigned lastBits = static_cast<unsigned>(layout.rowBits % 8);
  // The bits after a row's last pixel are padding, which hosts never read.
  unsigned char lastMask = static_cast<unsigned char>(0xFF << (8 - lastBits));
  for (uint64_t y = 0; y < layout.rows; ++y) {
    uint64_t start = y * layout.stride;
    uint64_t end = start + wholeBytes + (lastBits != 0 ? 1 : 0);
    // Only the bytes holding pixels must exist, so the last row may lack its padding.
    if (end > a.size() || end > b.size()) {
      *firstDifference = std::min<uint64_t>(std::min(a.size(), b.size()), end);
      return false;
    }
    for (uint64_t i = start; i < end; ++i) {
      // Ten 1-bit pixels leave 2 bits in the second byte, compared under 0xC0. When rows end on a
      // whole byte, the loop stops before this index.
      unsigned char mask = i == start + wholeBytes ? lastMask : 0xFF;
      if (((a[i] ^ b[i]) & mask) != 0) {
        *firstDifference = i;
        return false;
      }
    }
  }
  return true;
}
