// A picture with a colour profile comes back in sRGB, as the library itself
// converts it, so that a host without colour management shows its colours
// right; a picture tagged sRGB, or without a profile, comes back as it is.
#include <stdlib.h>

#include <algorithm>

#include "support/bare_library.h"
#include "support/dib_pixels.h"
#include "support/test_host.h"

namespace {

class ColourProfileTest : public ModuleTest {};

TEST_F(ColourProfileTest, AdobeRgbPictureComesBackInSrgb) {
  // The PNG holds 16 bits a channel, which an 8-bit library rounds to 8
  // before converting: Adobe RGB's wider green then takes a half level's
  // rounding to up to 4 levels of sRGB's red (Pillow's conversion of the
  // rounded picture agrees within 1).
  struct Case {
    const char* name;
    int tolerance;
  };
  for (const Case& picture : {Case{"adobe-rgb.jpg", 2}, Case{"adobe-rgb.png", 4}}) {
    SCOPED_TRACE(picture.name);
    std::string path = FixturePath(picture.name);
    Dib dib = DecodeFile(module, path);
    ASSERT_EQ(dib.result, kResultSuccess);
    std::vector<unsigned char> rgba = DibToRgba(dib);
    std::vector<unsigned char> converted = ReadBytes(path + ".srgb.rgba");
    ASSERT_EQ(rgba.size(), converted.size());
    // Another build of the JPEG decoder, and another sRGB profile than the
    // one the reference was made with, round a level apart.
    int largest = 0, unconverted = 0;
    std::vector<unsigned char> asStored = DibToRgba(DibOfLibrary(module, ReadBytes(path)));
    for (size_t i = 0; i < rgba.size(); ++i) {
      largest = std::max(largest, abs(rgba[i] - converted[i]));
      unconverted = std::max(unconverted, abs(asStored[i] - converted[i]));
    }
    EXPECT_LE(largest, picture.tolerance);
    // The stored values are far from sRGB's: the conversion was needed.
    EXPECT_GT(unconverted, 20);
  }
}

TEST_F(ColourProfileTest, SrgbTaggedPictureComesBackAsStored) {
  std::vector<unsigned char> bytes = ReadBytes(FixturePath("srgb-tagged.jpg"));
  Dib dib = DecodeMemory(module, bytes);
  ASSERT_EQ(dib.result, kResultSuccess);
  LibraryBlocks library = LibraryCut(module, bytes);
  EXPECT_EQ(dib.header, library.header);
  EXPECT_EQ(dib.pixels, library.pixels);
}

}  // namespace
