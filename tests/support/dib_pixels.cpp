#include "support/dib_pixels.h"

namespace {

uint32_t Read32(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// The value of a channel under its mask, scaled to 8 bits.
unsigned char Channel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 255;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  uint32_t maximum = mask >> shift;
  return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / maximum);
}

// RLE8 to one palette index a pixel, rows from the bottom.
bool ExpandRle8(const std::vector<unsigned char>& data, int width, int rows,
                std::vector<unsigned char>* indexes) {
  indexes->assign(static_cast<size_t>(width) * rows, 0);
  int x = 0, y = 0;
  size_t i = 0;
  while (i + 1 < data.size()) {
    unsigned count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      for (unsigned n = 0; n < count && x < width && y < rows; ++n) (*indexes)[y * width + x++] = value;
    } else if (value == 0) {
      x = 0, ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (i + 1 >= data.size()) return false;
      x += data[i], y += data[i + 1];
      i += 2;
    } else {
      for (unsigned n = 0; n < value; ++n) {
        if (i >= data.size()) return false;
        if (x < width && y < rows) (*indexes)[y * width + x++] = data[i];
        ++i;
      }
      if (value & 1) ++i;
    }
  }
  return true;
}

}  // namespace

std::vector<unsigned char> DibToRgba(const Dib& dib) {
  const DibLayout& layout = dib.layout;
  const unsigned char* header = dib.header.data();
  uint32_t infoSize = Read32(header);
  int width = layout.width;
  int rows = layout.height < 0 ? -layout.height : layout.height;
  bool bottomUp = layout.height > 0;
  std::vector<unsigned char> rgba(static_cast<size_t>(width) * rows * 4);
  const unsigned char* palette = header + infoSize;
  size_t stride = ((static_cast<size_t>(width) * layout.bitCount + 31) / 32) * 4;

  std::vector<unsigned char> rleIndexes;
  if (layout.compression == 1) {
    if (layout.bitCount != 8 || !ExpandRle8(dib.pixels, width, rows, &rleIndexes)) return {};
  } else if (layout.compression != 0 && layout.compression != 3) {
    return {};
  }
  uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
  if (layout.compression == 3) {
    const unsigned char* maskBytes = header + 40;  // after the 40-byte header, in every version
    for (int m = 0; m < (infoSize >= 56 ? 4 : 3); ++m) masks[m] = Read32(maskBytes + 4 * m);
  }
  for (int y = 0; y < rows; ++y) {
    int sourceRow = bottomUp ? rows - 1 - y : y;
    const unsigned char* row = dib.pixels.data() + sourceRow * stride;
    for (int x = 0; x < width; ++x) {
      unsigned char* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      if (layout.bitCount <= 8) {
        unsigned index;
        if (!rleIndexes.empty()) {
          index = rleIndexes[sourceRow * width + x];
        } else {
          int bit = x * layout.bitCount;
          index = (row[bit / 8] >> (8 - layout.bitCount - bit % 8)) & ((1 << layout.bitCount) - 1);
        }
        const unsigned char* entry = palette + 4 * index;
        out[0] = entry[2], out[1] = entry[1], out[2] = entry[0], out[3] = 255;
      } else if (layout.bitCount == 24) {
        const unsigned char* pixel = row + 3 * x;
        out[0] = pixel[2], out[1] = pixel[1], out[2] = pixel[0], out[3] = 255;
      } else if (layout.bitCount == 32 || layout.bitCount == 16) {
        uint32_t pixel = layout.bitCount == 32 ? Read32(row + 4 * x) : (row[2 * x] | (row[2 * x + 1] << 8));
        if (layout.compression == 0 && layout.bitCount == 16) {
          masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        }
        for (int c = 0; c < 4; ++c) out[c] = Channel(pixel, masks[c]);
      } else {
        return {};
      }
    }
  }
  return rgba;
}
