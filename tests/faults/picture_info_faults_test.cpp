// Every path of GetPictureInfo, with faults that real parts can't produce on
// demand injected at the boundary: the result, the record, that everything
// taken was given back, and that the picture is pinged, never decoded.
#include <string.h>

#include "faults/boundary_test.h"

namespace {

class PictureInfoFaultsTest : public BoundaryTest {
 protected:
  ResultCode AskAboutFile(const std::string& path) {
    memset(&info, 0xA5, sizeof info);
    return module.getPictureInfo(path.c_str(), 0, kInputFile, &info);
  }
  void ExpectNothingLeft() {
    EXPECT_TRUE(Held(kFileHandle).empty());
    EXPECT_TRUE(Held(kHeapBlock).empty());
    EXPECT_TRUE(Held(kWand).empty());
    EXPECT_TRUE(Held(kBlob).empty());
    EXPECT_TRUE(Held(kLocalBlock).empty());
    EXPECT_EQ(StrayReleases(), std::vector<std::string>());
  }
  PictureInfo info;
};

struct FailureRow {
  const char* path;
  void (*arm)();
  ResultCode result;
};

TEST_F(PictureInfoFaultsTest, EveryPathGivesItsResultAndGivesBackWhatItTook) {
  const FailureRow rows[] = {
      {"file fails to open", [] { FailCall(kCreateFile); }, kResultFileReadError},
      {"buffer for the file not available", [] { FailCall(kHeapAlloc); }, kResultOutOfMemory},
      {"read fails", [] { FailCall(kReadFile); }, kResultFileReadError},
      {"no wand", [] { FailEveryCall(kNewWand); }, kResultInternalError},
      {"ping fails", [] { FailEveryCall(kPingImageBlob); }, kResultFileReadError},
      {"success", [] {}, kResultSuccess},
  };
  std::string picture = CorpusPath("pngsuite/png/basn2c08.png");
  // Started first, so that each fault meets the query's own call.
  memset(&info, 0, sizeof info);
  ASSERT_EQ(module.getPictureInfo(picture.c_str(), 0, kInputFile, &info), kResultSuccess);
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.path);
    ResetBoundary();
    row.arm();
    EXPECT_EQ(AskAboutFile(picture), row.result);
    if (row.result == kResultSuccess) {
      EXPECT_EQ(info.width, 32);
      EXPECT_EQ(info.height, 32);
      EXPECT_EQ(info.bitDepth, 24);
    } else {
      EXPECT_EQ(info.width, static_cast<int32_t>(0xA5A5A5A5));
    }
    ExpectNothingLeft();
    // A ping, never a decode.
    EXPECT_EQ(Calls(kReadImageBlob), 0);
    EXPECT_EQ(Calls(kGetImageBlob), 0);
  }
}

TEST_F(PictureInfoFaultsTest, MemoryImagesTakeNoFileAndNoBuffer) {
  std::vector<unsigned char> bytes = ReadBytes(CorpusPath("pngsuite/png/basn2c08.png"));
  ASSERT_EQ(module.getPictureInfo(bytes.data(), static_cast<LONG_PTR>(bytes.size()), kInputMemory, &info),
            kResultSuccess);
  EXPECT_EQ(Calls(kCreateFile), 0);
  EXPECT_EQ(Calls(kHeapAlloc), 0);
  EXPECT_EQ(Calls(kReadImageBlob), 0);
  ExpectNothingLeft();
  // The ping got all of the host's bytes.
  EXPECT_EQ(LastPingedBytes(), bytes);
}

}  // namespace
