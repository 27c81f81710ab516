// A file of several images comes back as its first: the first frame of an
// animation, the merged picture of a layered file, the first page; the
// library reads no image after it, so that a file of more images than the
// frame limit allows still gives its first.
#include "support/dib_pixels.h"
#include "support/test_host.h"

namespace {

class MultiImageTest : public ModuleTest {};

struct MultiImageCase {
  const char* fixture;
  int width;
  int height;
  unsigned char red, green, blue;  // the first image's colour at its centre
};

TEST_F(MultiImageTest, FirstImageIsDelivered) {
  const MultiImageCase cases[] = {
      {"animated.gif", 100, 100, 255, 0, 0},
      {"layered.psd", 64, 48, 0, 255, 0},
      {"pages.tif", 80, 60, 0, 0, 255},
      {"many-frames.gif", 100, 100, 255, 0, 0},
      {"many-pages.tif", 80, 60, 0, 0, 255},
  };
  for (const MultiImageCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    Dib dib = DecodeFile(module, FixturePath(c.fixture));
    ASSERT_EQ(dib.result, kResultSuccess);
    EXPECT_EQ(dib.layout.width, c.width);
    EXPECT_EQ(abs(dib.layout.height), c.height);
    std::vector<unsigned char> rgba = DibToRgba(dib);
    ASSERT_FALSE(rgba.empty());
    size_t centre = (static_cast<size_t>(c.height / 2) * c.width + c.width / 2) * 4;
    EXPECT_EQ(rgba[centre], c.red);
    EXPECT_EQ(rgba[centre + 1], c.green);
    EXPECT_EQ(rgba[centre + 2], c.blue);
  }
}

}  // namespace
