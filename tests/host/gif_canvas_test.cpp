// A GIF whose first frame is smaller than its logical screen comes back as
// every viewer shows it: the screen's size, the frame at its place,
// transparent where the frame does not cover; a frame reaching past the
// screen widens it. A screen over the limits fails like any picture over
// them.
#include "support/dib_pixels.h"
#include "support/test_host.h"

namespace {

class GifCanvasTest : public ModuleTest {};

struct CanvasCase {
  const char* fixture;
  int width, height;  // the canvas
  int frameX, frameY;  // where the 5x3 frame lies on it
};

const int kFrameWidth = 5, kFrameHeight = 3;

TEST_F(GifCanvasTest, FirstFrameLiesOnItsScreen) {
  const CanvasCase cases[] = {
      {"frame-on-screen.gif", 12, 8, 3, 2},
      {"frame-at-corner.gif", 12, 8, 0, 0},
      {"frame-past-screen.gif", 14, 9, 9, 6},
  };
  for (const CanvasCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    Dib dib = DecodeFile(module, FixturePath(c.fixture));
    ASSERT_EQ(dib.result, kResultSuccess);
    ASSERT_EQ(dib.layout.width, c.width);
    ASSERT_EQ(abs(dib.layout.height), c.height);
    std::vector<unsigned char> rgba = DibToRgba(dib);
    ASSERT_EQ(rgba.size(), static_cast<size_t>(c.width) * c.height * 4);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        int fx = x - c.frameX, fy = y - c.frameY;
        bool red = fx >= 0 && fx < kFrameWidth && fy >= 0 && fy < kFrameHeight && !(fx == 1 && fy == 1);
        const unsigned char* pixel = &rgba[(static_cast<size_t>(y) * c.width + x) * 4];
        bool matches = red ? pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 0 && pixel[3] == 255
                           : pixel[3] == 0;
        if (!matches && wrong++ == 0) ADD_FAILURE() << "first wrong pixel at " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(GifCanvasTest, ScreenOverTheLimitsFails) {
  Dib dib = DecodeFile(module, FixturePath("frame-huge-screen.gif"));
  EXPECT_EQ(dib.result, kResultFileReadError);
}

}  // namespace
