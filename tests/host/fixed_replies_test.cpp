// GetPictureInfo and GetPreview: fixed replies, one function under two names.
#include <string.h>

#include "support/test_host.h"

namespace {

class FixedRepliesTest : public ModuleTest {};

TEST_F(FixedRepliesTest, InfoIsFixedForAnyFlagsButZero) {
  for (GetPictureInfoFunction function : {module.getPictureInfo, module.getPictureInfoW}) {
    PictureInfo untouched;
    memset(&untouched, 0xA5, sizeof untouched);
    PictureInfo info = untouched;
    EXPECT_EQ(function("never read", 0, 0, &info), kResultNotProvided);
    EXPECT_EQ(memcmp(&info, &untouched, sizeof info), 0);
    EXPECT_EQ(function(nullptr, 0, 0, nullptr), kResultNotProvided);

    for (uint32_t flags : {1u, 2u, 7u, 8u, 0x80000000u}) {
      SCOPED_TRACE(flags);
      info = untouched;
      EXPECT_EQ(function(nullptr, 0, flags, &info), kResultSuccess);
      EXPECT_EQ(info.left, 0);
      EXPECT_EQ(info.top, 0);
      EXPECT_EQ(info.width, 100);
      EXPECT_EQ(info.height, 100);
      EXPECT_EQ(info.xDensity, 96);
      EXPECT_EQ(info.yDensity, 96);
      EXPECT_EQ(info.bitDepth, 24);
      EXPECT_EQ(info.textInfo, nullptr);
      // The 64-bit layout's gap before textInfo keeps the host's bytes.
      const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&info);
      if (sizeof(PictureInfo) == 32) {
        EXPECT_EQ(bytes[22], 0xA5);
        EXPECT_EQ(bytes[23], 0xA5);
      }
    }
  }
}

TEST_F(FixedRepliesTest, PreviewIsNeverProvided) {
  for (GetPictureFunction function : {module.getPreview, module.getPreviewW}) {
    HLOCAL header = reinterpret_cast<HLOCAL>(0x1234), bits = reinterpret_cast<HLOCAL>(0x5678);
    EXPECT_EQ(function(nullptr, 0, 0, nullptr, nullptr, nullptr, 0), kResultNotProvided);
    EXPECT_EQ(function("x", 1, 1, &header, &bits, RecordProgress, 9), kResultNotProvided);
    EXPECT_EQ(header, reinterpret_cast<HLOCAL>(0x1234));
    EXPECT_EQ(bits, reinterpret_cast<HLOCAL>(0x5678));
  }
  EXPECT_TRUE(progressReports.empty());
}

TEST_F(FixedRepliesTest, TwinsAreOneEntry) {
  EXPECT_EQ(FindExport(module, "GetPictureInfo"), FindExport(module, "GetPictureInfoW"));
  EXPECT_EQ(FindExport(module, "GetPreview"), FindExport(module, "GetPreviewW"));
  EXPECT_NE(FindExport(module, "GetPicture"), FindExport(module, "GetPictureW"));
}

}  // namespace
