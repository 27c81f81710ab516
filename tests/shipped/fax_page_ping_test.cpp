// A CALS fax page's Group 4 code goes to the library's Group 4 reader, which
// wraps it in a TIFF of its own. A ping of the page tells its size from the
// headers alone: the ping once decoded the whole page (as long as its read,
// for every GetPicture and GetPictureInfo), and a page whose code is damaged
// failed it.
#include <string.h>

#include <string>
#include <vector>

#include "support/test_host.h"

namespace {

class FaxPagePingTest : public ModuleTest {};

TEST_F(FaxPagePingTest, ACalsPageIsPingedWithoutItsCode) {
  std::vector<unsigned char> page = ReadBytes(FixturePath("page.cals"));
  const size_t kHeader = 2048;  // sixteen records of 128 bytes
  ASSERT_GT(page.size(), kHeader);
  std::vector<unsigned char> damaged(page.begin(), page.begin() + kHeader);
  for (int i = 0; i < 200; ++i) damaged.insert(damaged.end(), {0x00, 0x01});  // no Group 4 code
  for (const std::vector<unsigned char>* bytes : {&page, &damaged}) {
    SCOPED_TRACE(bytes == &page ? "the page" : "the page with damaged code");
    PictureInfo info;
    memset(&info, 0, sizeof info);
    ASSERT_EQ(module.getPictureInfo(bytes->data(),
                                    static_cast<LONG_PTR>(bytes->size()), kInputMemory, &info),
              kResultSuccess);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    Dib dib = DecodeMemory(module, *bytes);
    if (bytes == &page) {
      ASSERT_EQ(dib.result, kResultSuccess);
      EXPECT_EQ(dib.layout.width, 64);
      EXPECT_EQ(info.bitDepth, dib.layout.bitCount);
    } else {
      EXPECT_EQ(dib.result, kResultFileReadError);
    }
  }
}

}  // namespace
