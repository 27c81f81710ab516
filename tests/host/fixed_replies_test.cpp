// GetPictureInfo and GetPreview: fixed replies, one function under two names.
#include <string.h>

#include "support/test_host.h"

namespace {

// Calls the info and preview exports through both of their names with sources that are null or no
// real picture, so a reply can depend on the flags at most. Records and handles are set to known
// values before a call, and comparing them afterwards shows what the call wrote and what it left
// alone.
class FixedRepliesTest : public ModuleTest {};

TEST_F(FixedRepliesTest, InfoIsFixedForAnyFlagsButZero) {
  for (GetPictureInfoFunction function : {module.getPictureInfo, module.getPictureInfoW}) {
    PictureInfo untouched;
    memset(&untouched, 0xA5, sizeof untouched);
    PictureInfo info = untouched;
    EXPECT_EQ(function("never read", 0, 0, &info), kResultNotProvided);
    EXPECT_EQ(memcmp(&info, &untouched, sizeof info), 0);
    // With flags 0 the refusal has to come before any write, since the record itself is null here.
    EXPECT_EQ(function(nullptr, 0, 0, nullptr), kResultNotProvided);

    // A memory image, the input kinds that GetPicture refuses, a file name
    // with a higher bit set.
    for (uint32_t flags : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 0x80000000u}) {
      SCOPED_TRACE(flags);
      // Refilled for each flag value, so that fields left from the round before cannot pass for a
      // new reply.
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
      // At 32 bytes the fields before textInfo end at byte 22 and the pointer starts at 24, which
      // leaves 22 and 23 as the gap.
      if (sizeof(PictureInfo) == 32) {
        EXPECT_EQ(bytes[22], 0xA5);
        EXPECT_EQ(bytes[23], 0xA5);
      }
    }
  }
}

// Byte for byte, the gap included.
TEST_F(FixedRepliesTest, InfoTwinsGiveTheSameRecord) {
  const unsigned char picture[] = {'G', 'I', 'F', '8', '9', 'a'};
  for (uint32_t flags : {0u, 1u, 2u, 8u}) {
    SCOPED_TRACE(flags);
    PictureInfo ansi, wide;
    // Both records need the same fill, because memcmp also compares bytes that the call leaves
    // alone; with flags 0 that is the whole record.
    memset(&ansi, 0x5A, sizeof ansi);
    memset(&wide, 0x5A, sizeof wide);
    EXPECT_EQ(module.getPictureInfo(picture, sizeof picture, flags, &ansi),
              module.getPictureInfoW(picture, sizeof picture, flags, &wide));
    EXPECT_EQ(memcmp(&ansi, &wide, sizeof ansi), 0);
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
  // Nothing clears the list inside the loop, so one check covers both functions.
  EXPECT_TRUE(progressReports.empty());
}

TEST_F(FixedRepliesTest, TwinsAreOneEntry) {
  EXPECT_EQ(FindExport(module, "GetPictureInfo"), FindExport(module, "GetPictureInfoW"));
  EXPECT_EQ(FindExport(module, "GetPreview"), FindExport(module, "GetPreviewW"));
  EXPECT_NE(FindExport(module, "GetPicture"), FindExport(module, "GetPictureW"));
}

}  // namespace
