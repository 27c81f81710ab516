// A TIFF whose tile lies past the end of the file is damaged, not a
// picture: the library once read such files with success, the tiles it could
// not read left as whatever the reader's memory held (or as the last tile
// read again).
#include <string>

#include "support/test_host.h"

namespace {

class DamagedTiffTest : public ModuleTest {};

TEST_F(DamagedTiffTest, TileThatLiesPastTheEndFails) {
  const std::string inputs = std::string(VELMORA_FUZZ_INPUTS) + "/regressions/get_picture/";
  for (const char* name : {"tiled-ycbcr-first-tile-past-end.tif",  // JPEG, YCbCr: read as RGBA
                           "tiled-jpeg-tile-past-end.tif",         // the second of twelve tiles
                           "tiled-deflate-tile-past-end.tif"}) {   // read tile by tile
    SCOPED_TRACE(name);
    EXPECT_EQ(kResultFileReadError, DecodeMemory(module, ReadBytes(inputs + name)).result);
    EXPECT_EQ(kResultFileReadError, DecodeFile(module, inputs + name).result);
  }
}

}  // namespace
