// Every path of GetPicture, with faults that real parts can't produce on
// demand injected at the boundary: the result, the reports, what the host's
// two variables hold afterwards, and that everything taken was given back.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "faults/boundary_test.h"

namespace {

// Decodes files and a memory image through getPicture, with or without an armed fault, and
// compares the result code, the progress reports and the host's two variables with what is
// expected. File decodes go through DecodeFileAt, which presets both variables to HostValue(), so
// that an untouched variable can be told from one set to null or to a block. Faults are armed
// after a boundary reset and before the decode. Blocks from a successful decode belong to the
// test, which frees them once it has checked what is held.
enum Holds { kHostValue, kNull, kBlock };

struct FailureRow {
  const char* path;
  void (*arm)();
  ResultCode result;
  bool reported;  // both progress reports came
  Holds header;
  Holds bits;
  // A picture of 24 bits, whose rows the library exports into the pixel
  // block, or of a palette, which goes through the library's BMP writer.
  bool palette = false;
};

// Stays -1 until a report with done == 0 arrives, so a 0 read later shows both that the report
// came and that the library had not been started by then.
int genesisAtFirstReport = -1;

int32_t WINAPI RecordAndCheckLibrary(int32_t done, int32_t total, LONG_PTR userData) {
  if (done == 0) genesisAtFirstReport = Calls(kWandGenesis);
  return RecordProgress(done, total, userData);
}

class DecoderFaultsTest : public BoundaryTest {
 protected:
  void SetUp() override {
    BoundaryTest::SetUp();
    genesisAtFirstReport = -1;
  }
  ResultCode DecodeFileAt(const std::string& path) {
    header = HostValue();
    bits = HostValue();
    progressReports.clear();
    return module.getPicture(path.c_str(), 0, kInputFile, &header, &bits, RecordAndCheckLibrary, 7);
  }
  // Every file, heap block, wand and blob that the module took, it gave back,
  // each release matching what was taken at its address; the local blocks it
  // still holds are exactly the ones handed to the host.
  void ExpectNothingLeft(std::vector<const void*> handed) {
    EXPECT_TRUE(Held(kFileHandle).empty());
    EXPECT_TRUE(Held(kHeapBlock).empty());
    EXPECT_TRUE(Held(kWand).empty());
    EXPECT_TRUE(Held(kBlob).empty());
    std::sort(handed.begin(), handed.end());
    EXPECT_EQ(Held(kLocalBlock), handed);
    EXPECT_EQ(StrayReleases(), std::vector<std::string>());
  }
  HLOCAL header = nullptr;
  HLOCAL bits = nullptr;
};

void Expect(Holds holds, HLOCAL value, const char* which) {
  switch (holds) {
    case kHostValue: EXPECT_EQ(value, HostValue()) << which; break;
    case kNull: EXPECT_EQ(value, nullptr) << which; break;
    case kBlock: EXPECT_NE(value, nullptr) << which; EXPECT_NE(value, HostValue()) << which; break;
  }
}

TEST_F(DecoderFaultsTest, EveryPathGivesItsResultAndGivesBackWhatItTook) {
  const FailureRow rows[] = {
      {"file fails to open", [] { FailCall(kCreateFile); }, kResultFileReadError, false, kHostValue, kHostValue},
      {"work buffer not available", [] { FailCall(kHeapAlloc); }, kResultOutOfMemory, false, kHostValue, kHostValue},
      {"read fails", [] { FailCall(kReadFile); }, kResultFileReadError, false, kHostValue, kHostValue},
      {"no wand", [] { FailCall(kNewWand); }, kResultInternalError, true, kHostValue, kHostValue},
      {"library fails to read", [] { FailCall(kReadImageBlob); }, kResultFileReadError, true, kHostValue, kHostValue},
      {"header block not available", [] { FailCall(kLocalAlloc, 1); }, kResultOutOfMemory, true, kNull, kHostValue},
      {"pixel block not available", [] { FailCall(kLocalAlloc, 2); }, kResultOutOfMemory, true, kBlock, kNull},
      {"rows not exported", [] { FailCall(kExportImagePixels); }, kResultBrokenData, true, kBlock, kHostValue},
      {"last row not exported", [] { FailCall(kExportImagePixels, 32); }, kResultBrokenData, true, kBlock, kHostValue},
      {"success", [] {}, kResultSuccess, true, kBlock, kBlock},
      {"BMP format refused", [] { FailCall(kSetFormat); }, kResultFileReadError, true, kHostValue, kHostValue, true},
      {"no blob", [] { FailCall(kGetImageBlob); }, kResultBrokenData, true, kHostValue, kHostValue, true},
      {"pixel offset below 14", [] { OverridePixelOffset(13); }, kResultBrokenData, true, kHostValue, kHostValue, true},
      {"pixel offset past the blob", [] { OverridePixelOffset(0x7FFFFFFF); }, kResultBrokenData, true, kHostValue, kHostValue, true},
      {"palette header block not available", [] { FailCall(kLocalAlloc, 1); }, kResultOutOfMemory, true, kNull, kHostValue, true},
      {"palette pixel block not available", [] { FailCall(kLocalAlloc, 2); }, kResultOutOfMemory, true, kBlock, kNull, true},
      {"palette success", [] {}, kResultSuccess, true, kBlock, kBlock, true},
  };
  std::string picture = CorpusPath("pngsuite/png/basn2c08.png");
  std::string palettePicture = CorpusPath("pngsuite/png/basn3p08.png");
  // Started first, so that each fault meets the decoding's own call.
  EXPECT_EQ(DecodeMemory(module, ReadBytes(picture)).result, kResultSuccess);
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.path);
    ResetBoundary();
    row.arm();
    ResultCode result = DecodeFileAt(row.palette ? palettePicture : picture);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(progressReports.size(), row.reported ? 2u : 0u);
    Expect(row.header, header, "bitmapInfoOut");
    Expect(row.bits, bits, "bitsOut");
    ExpectNothingLeft(result == kResultSuccess ? std::vector<const void*>{header, bits}
                                               : std::vector<const void*>{});
    // The header block left by a failure was given back, and so was a pixel
    // block whose rows were not all exported.
    if (row.header == kBlock && result != kResultSuccess) {
      EXPECT_EQ(Calls(kLocalFree), row.bits == kNull ? 1 : 2);
    }
    if (result == kResultSuccess) {
      FreeBlock(header);
      FreeBlock(bits);
    }
  }
}

TEST_F(DecoderFaultsTest, LibraryStartsAfterTheFirstReportAndNotOnEarlyFailures) {
  std::string picture = CorpusPath("pngsuite/png/basn2c08.png");
  FailCall(kReadFile);
  EXPECT_EQ(DecodeFileAt(picture), kResultFileReadError);
  EXPECT_EQ(DecodeFileAt(ScratchFolder() + "/missing"), kResultFileReadError);
  EXPECT_EQ(module.getPicture("x", 0, 2, &header, &bits, nullptr, 0), kResultNotProvided);
  EXPECT_EQ(Calls(kWandGenesis), 0);
  ASSERT_EQ(DecodeFileAt(picture), kResultSuccess);
  // A 0 rather than the preset -1: the first report came before the library was started.
  EXPECT_EQ(genesisAtFirstReport, 0);
  EXPECT_EQ(Calls(kWandGenesis), 1);
  FreeBlock(header);
  FreeBlock(bits);
}

// Sparse files: no 4 GiB are written.
TEST_F(DecoderFaultsTest, FilesTooLargeForTheBufferGiveOutOfMemory) {
  std::string folder = ScratchFolder();
  // Sizes around 2^32: 256 bytes below it, exactly it, and 4096 above. Cut to 32 bits, the last
  // two would become 0 and 4096 and pass for an empty and a small file.
  for (uint64_t size : {4294967040ull, 4294967296ull, 4294967296ull + 4096}) {
    SCOPED_TRACE(size);
    std::string path = folder + "/large";
    int descriptor = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(ftruncate(descriptor, static_cast<off_t>(size)), 0);
    close(descriptor);
    ResetBoundary();
    EXPECT_EQ(DecodeFileAt(path), kResultOutOfMemory);
    EXPECT_TRUE(progressReports.empty());
    // The size alone decides: no allocation is tried, so the result doesn't depend on how much
    // memory the machine has.
    EXPECT_EQ(Calls(kHeapAlloc), 0);
    EXPECT_TRUE(Held(kFileHandle).empty());
    EXPECT_EQ(StrayReleases(), std::vector<std::string>());
    unlink(path.c_str());
  }
}

TEST_F(DecoderFaultsTest, MemoryImagesTakeNoFileAndNoBuffer) {
  std::vector<unsigned char> bytes = ReadBytes(CorpusPath("pngsuite/png/basn2c08.png"));
  ASSERT_EQ(module.getPicture(bytes.data(), static_cast<LONG_PTR>(bytes.size()), kInputMemory,
                              &header, &bits, nullptr, 0),
            kResultSuccess);
  EXPECT_EQ(Calls(kCreateFile), 0);
  EXPECT_EQ(Calls(kHeapAlloc), 0);
  ExpectNothingLeft({header, bits});
  FreeBlock(header);
  FreeBlock(bits);
}

}  // namespace
