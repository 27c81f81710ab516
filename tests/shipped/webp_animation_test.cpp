// An animated WebP from which no frame can be read is a damaged file, not a
// picture: the library once read it with success as a blank canvas of the
// size its header claims, 241 x 1048577 pixels for 404 bytes.
#include <string>

#include "support/bare_library.h"
#include "support/test_host.h"

namespace {

class WebpAnimationTest : public ModuleTest {};

TEST_F(WebpAnimationTest, AnimationWithoutAReadableFrameFails) {
  const std::string inputs = std::string(VELMORA_FUZZ_INPUTS) + "/regressions/";
  for (const char* name : {"get_picture/webp-animation-without-frames",  // a 4 x 4 canvas
                           "read_webp/side-over-the-limits"}) {          // 241 x 1048577
    SCOPED_TRACE(name);
    const std::vector<unsigned char> bytes = ReadBytes(inputs + name);
    // The decode through the module starts the library with velmora's policy.
    EXPECT_EQ(kResultFileReadError, DecodeMemory(module, bytes).result);
    // The library refuses it on its own too, without velmora's ping.
    EXPECT_TRUE(LibraryBmp(module, bytes, "WEBP").empty());
  }
}

}  // namespace
