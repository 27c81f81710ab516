// Every picture comes as the plainest DIB that holds it, which every host
// reads: a 40-byte BITMAPINFOHEADER, BI_RGB, uncompressed rows; 1, 4 or 8
// bits with the colour table, 24 bits, or 32 bits with the alpha in each
// pixel's fourth byte. The colours are those of the BMP that the library's
// writer makes by its own choice (V4 and V5 headers, bit fields, RLE8).
#include <stdint.h>

#include "support/bare_library.h"
#include "support/dib_pixels.h"
#include "support/test_host.h"

namespace {

struct PlainRow {
  std::string picture;
  int bitCount;  // of the DIB handed over
};

uint32_t Read32(const std::vector<unsigned char>& bytes, size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

class PlainDibTest : public ModuleTest {};

TEST_F(PlainDibTest, EachKindOfPictureComesAsABitmapInfoHeaderWithRgbRows) {
  const PlainRow rows[] = {
      {FixturePath("picture.gif"), 8},                    // every GIF went as RLE8
      {CorpusPath("pngsuite/png/basn0g08.png"), 8},       // grey, RLE8 as well
      {CorpusPath("pngsuite/png/basn3p04.png"), 4},       // 16 colours
      {CorpusPath("pngsuite/png/basn0g01.png"), 1},       // 1 bit
      {CorpusPath("pngsuite/png/basn6a08.png"), 32},      // alpha, as BI_BITFIELDS behind a V5 header
      {FixturePath("picture.jpg"), 24},                   // RGB
  };
  for (const PlainRow& row : rows) {
    SCOPED_TRACE(row.picture);
    std::vector<unsigned char> bytes = ReadBytes(row.picture);
    Dib dib = DecodeMemory(module, bytes);
    ASSERT_EQ(dib.result, kResultSuccess);
    ASSERT_GE(dib.header.size(), 40u);
    EXPECT_EQ(Read32(dib.header, 0), 40u);   // biSize
    EXPECT_EQ(Read32(dib.header, 16), 0u);   // biCompression: BI_RGB
    EXPECT_EQ(dib.layout.bitCount, row.bitCount);
    size_t colours = row.bitCount <= 8 ? size_t{1} << row.bitCount : 0;
    EXPECT_EQ(dib.header.size(), 40 + 4 * colours);
    EXPECT_EQ(dib.pixels.size(), dib.layout.stride * dib.layout.rows);

    // The same colours as the writer's own form of the same picture.
    std::vector<unsigned char> expected = DibToRgba(DibOfLibrary(module, bytes, BmpForm::kWritersChoice));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(DibToRgba(dib), expected);
  }
}

}  // namespace
