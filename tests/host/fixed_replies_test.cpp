// GetPreview: a fixed reply, one function under two names.
#include "support/test_host.h"

namespace {

// Calls the info and preview exports through both of their names with sources that are null or no
// real picture, so a reply can depend on the flags at most. Records and handles are set to known
// values before a call, and comparing them afterwards shows what the call wrote and what it left
// alone.
class FixedRepliesTest : public ModuleTest {};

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

// GetPictureInfo, like GetPicture, converts its file name for its wide twin.
TEST_F(FixedRepliesTest, OnlyPreviewTwinsAreOneEntry) {
  EXPECT_EQ(FindExport(module, "GetPreview"), FindExport(module, "GetPreviewW"));
  EXPECT_NE(FindExport(module, "GetPictureInfo"), FindExport(module, "GetPictureInfoW"));
  EXPECT_NE(FindExport(module, "GetPicture"), FindExport(module, "GetPictureW"));
}

}  // namespace
