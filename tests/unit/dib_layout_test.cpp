// The one reading of a DIB header that the tool and the tests share.
#include <gtest/gtest.h>

#include "host/dib_layout.h"

namespace {

std::vector<unsigned char> Header(uint32_t size, int32_t width, int32_t height, int bitCount, uint32_t compression,
                                  uint32_t coloursUsed, std::vector<uint32_t> masks = {}) {
  std::vector<unsigned char> header(size, 0);
  auto put = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  put(0, size);
  put(4, static_cast<uint32_t>(width));
  put(8, static_cast<uint32_t>(height));
  header[12] = 1;
  header[14] = static_cast<unsigned char>(bitCount);
  put(16, compression);
  put(32, coloursUsed);
  // Masks follow a 40-byte header and sit inside the later ones, from 40 on.
  if (header.size() < 40 + 4 * masks.size()) header.resize(40 + 4 * masks.size(), 0);
  for (size_t m = 0; m < masks.size(); ++m) put(40 + 4 * m, masks[m]);
  return header;
}

struct LayoutCase {
  const char* name;
  std::vector<unsigned char> header;
  size_t maskBytes;
  size_t colours;
  size_t headerSize;
  uint64_t stride;
  uint32_t alphaMask;
};

TEST(DibLayout, MasksColoursAndRows) {
  const LayoutCase cases[] = {
      {"24 bits", Header(40, 3, 2, 24, kBiRgb, 0), 0, 0, 40, 12, 0},
      {"4 bits, 16 colours by default", Header(40, 5, 3, 4, kBiRgb, 0), 0, 16, 40 + 64, 4, 0},
      {"8 bits, 4 colours used", Header(40, 5, -3, 8, kBiRgb, 4), 0, 4, 40 + 16, 8, 0},
      {"bit fields after a 40-byte header", Header(40, 2, 2, 16, kBiBitFields, 0, {0xF800, 0x07E0, 0x001F}), 12, 0,
       52, 4, 0},
      {"alpha bit fields after a 40-byte header",
       Header(40, 2, 2, 32, kBiAlphaBitFields, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), 16, 0, 56, 8, 0xFF000000},
      {"alpha bit fields inside a V4 header",
       Header(108, 2, 2, 32, kBiAlphaBitFields, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), 0, 0, 108, 8, 0xFF000000},
      {"bit fields inside a V5 header, its alpha mask read",
       Header(124, 1, 1, 32, kBiBitFields, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), 0, 0, 124, 4, 0xFF000000},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    DibLayout layout;
    ASSERT_TRUE(ReadDibLayout(c.header.data(), c.header.size(), &layout));
    EXPECT_EQ(layout.maskBytes, c.maskBytes);
    EXPECT_EQ(layout.colours, c.colours);
    EXPECT_EQ(layout.headerSize, c.headerSize);
    EXPECT_EQ(layout.stride, c.stride);
    EXPECT_EQ(layout.masks[3], c.alphaMask);
    EXPECT_TRUE(layout.uncompressed);
  }
  // Masks beyond what the block holds are not read.
  std::vector<unsigned char> cut = Header(40, 2, 2, 32, kBiAlphaBitFields, 0, {1, 2, 4, 8});
  DibLayout layout;
  EXPECT_FALSE(ReadDibLayout(cut.data(), 52, &layout));
}

// Only the bits that are pixels count: not the low bits of a row's last
// byte after its last pixel, nor the padding to four bytes.
TEST(DibLayout, SamePixelBitsIgnoresWhatIsNoPixel) {
  struct BitsCase {
    int bitCount;
    int32_t width;
    size_t differingByte;
    unsigned char flipped;
    bool same;
  };
  const BitsCase cases[] = {
      {1, 3, 0, 0x1F, true},   {1, 3, 0, 0x20, false}, {4, 3, 1, 0x0F, true}, {4, 3, 1, 0x10, false},
      {4, 3, 2, 0xFF, true},   {8, 2, 2, 0xFF, true},  {8, 2, 1, 0x01, false}, {24, 1, 3, 0xFF, true},
      {24, 1, 2, 0x80, false},
  };
  for (const BitsCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bitCount) + " bits, " + std::to_string(c.width) + " wide, byte " +
                 std::to_string(c.differingByte) + " ^ " + std::to_string(c.flipped));
    std::vector<unsigned char> header = Header(40, c.width, 2, c.bitCount, kBiRgb, 2);
    DibLayout layout;
    ASSERT_TRUE(ReadDibLayout(header.data(), header.size(), &layout));
    std::vector<unsigned char> a(static_cast<size_t>(layout.pixelSize), 0x55), b = a;
    // The change goes into the second row, so that the first row's end is no
    // help.
    b[static_cast<size_t>(layout.stride) + c.differingByte] ^= c.flipped;
    uint64_t at = 0;
    EXPECT_EQ(SamePixelBits(layout, a, b, &at), c.same);
    if (!c.same) EXPECT_EQ(at, layout.stride + c.differingByte);
  }
}

}  // namespace
