/*
 * Turns a DIB's stored pixels into RGBA, four bytes a pixel. DibToRgba checks the layout against
 * the blocks, expands RLE8 data to palette indexes first, then runs one loop over either source,
 * taking colours from the palette or through the channel masks. A form it cannot read gives an
 * empty vector, not a partly filled one.
 */
#include "support/dib_pixels.h"

namespace {

// RLE8 to one palette index a pixel, rows from the bottom.
bool ExpandRle8(const std::vector<unsigned char>& data, int width, int rows,
                std::vector<unsigned char>* indexes) {
  // Pixels that no run reaches keep index 0.
  indexes->assign(static_cast<size_t>(width) * rows, 0);
  int x = 0, y = 0;
  size_t i = 0;
  while (i + 1 < data.size()) {
    unsigned count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      // A run stops at the right edge and does not wrap to the next row: with width 4 and x at 3,
      // a count of 5 writes one pixel.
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
      // Literal runs are padded to an even length, so 3 indexes are followed by one byte to skip.
      if (value & 1) ++i;
    }
  }
  return true;
}

}  // namespace

std::vector<unsigned char> DibToRgba(const Dib& dib) {
  const DibLayout& layout = dib.layout;
  if (!dib.readable || dib.header.size() < layout.headerSize) return {};
  uint32_t width = static_cast<uint32_t>(layout.width);
  uint32_t rows = layout.rows;
  bool bottomUp = layout.height > 0;
  std::vector<unsigned char> rgba(static_cast<size_t>(width) * rows * 4);
  const unsigned char* palette = dib.header.data() + layout.colourTableOffset;

  std::vector<unsigned char> rleIndexes;
  if (layout.compression == kBiRle8) {
    if (layout.bitCount != 8 || !ExpandRle8(dib.pixels, width, rows, &rleIndexes)) return {};
  } else if (!layout.uncompressed || dib.pixels.size() < layout.pixelSize) {
    return {};
  }
  for (uint32_t y = 0; y < rows; ++y) {
    // With 3 rows stored bottom-up, output row 0 comes from stored row 2.
    uint32_t sourceRow = bottomUp ? rows - 1 - y : y;
    for (uint32_t x = 0; x < width; ++x) {
      unsigned char* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      // An RLE8 picture with any pixels has a non-empty rleIndexes, so emptiness tells the two
      // sources apart.
      uint32_t pixel = rleIndexes.empty() ? PixelValue(layout, dib.pixels.data(), x, sourceRow)
                                          : rleIndexes[static_cast<size_t>(sourceRow) * width + x];
      if (layout.bitCount <= 8) {
        if (pixel >= layout.colours) return {};
        // Palette entries are stored as blue, green, red and a reserved byte.
        const unsigned char* entry = palette + 4 * pixel;
        out[0] = entry[2], out[1] = entry[1], out[2] = entry[0], out[3] = 255;
      } else if (layout.bitCount == 32 && layout.compression == kBiRgb) {
        // Susie hosts take the fourth byte of a 32-bit BI_RGB pixel for its
        // alpha, as velmora hands a picture with alpha.
        for (int c = 0; c < 3; ++c) out[c] = ChannelValue(pixel, layout.masks[c]);
        out[3] = static_cast<unsigned char>(pixel >> 24);
      } else if (layout.bitCount == 16 || layout.bitCount == 24 || layout.bitCount == 32) {
        for (int c = 0; c < 4; ++c) out[c] = ChannelValue(pixel, layout.masks[c]);
      } else {
        return {};
      }
    }
  }
  return rgba;
}
