// GetPicture and GetPictureW as a host sees them: input kinds, progress
// reports, file and memory input, and the results of bad input.
#include <string.h>

#include "support/bare_library.h"
#include "support/test_host.h"

namespace {

// Every bit of userData must come back, in either width.
const LONG_PTR kUserData = static_cast<LONG_PTR>(sizeof(LONG_PTR) == 8 ? 0xFEDCBA9876543210ull : 0xFEDCBA98u);

class DecoderTest : public ModuleTest {
 protected:
  ResultCode Call(GetPictureFunction function, const void* source, LONG_PTR length, uint32_t flags) {
    header = HostValue();
    bits = HostValue();
    progressReports.clear();
    return function(source, length, flags, &header, &bits, RecordProgress, kUserData);
  }
  void FreeBlocks() {
    FreeBlock(header);
    FreeBlock(bits);
  }
  bool BothReported() const {
    return progressReports.size() == 2 && progressReports[0].done == 0 &&
           progressReports[0].total == 100 && progressReports[1].done == 100 &&
           progressReports[1].total == 100 && progressReports[0].userData == kUserData &&
           progressReports[1].userData == kUserData;
  }
  HLOCAL header = nullptr;
  HLOCAL bits = nullptr;
};

std::string Picture() { return CorpusPath("pngsuite/png/basn2c08.png"); }

TEST_F(DecoderTest, UnsupportedInputKindsTouchNothing) {
  std::string name = Picture();
  for (uint32_t flags : {2u, 3u, 4u, 5u, 6u, 7u, 0x12u}) {
    for (GetPictureFunction function : {module.getPicture, module.getPictureW}) {
      EXPECT_EQ(Call(function, name.c_str(), 0, flags), kResultNotProvided) << flags;
      EXPECT_TRUE(progressReports.empty());
      EXPECT_EQ(header, HostValue());
      EXPECT_EQ(bits, HostValue());
    }
  }
}

TEST_F(DecoderTest, FileDecodesWithBothReportsAndFullUserData) {
  std::string name = Picture();
  ASSERT_EQ(Call(module.getPicture, name.c_str(), 0, kInputFile), kResultSuccess);
  EXPECT_TRUE(BothReported());
  Dib dib = TakeDib(kResultSuccess, header, bits);
  EXPECT_EQ(dib.layout.width, 32);
  EXPECT_EQ(dib.layout.height, 32);
}

TEST_F(DecoderTest, FileMemoryAnsiAndWideGiveTheSameDib) {
  std::string name = Picture();
  std::vector<unsigned char> bytes = ReadBytes(name);
  Dib fromFile = DecodeFile(module, name);
  Dib fromWideName = DecodeFileW(module, Wide(name));
  Dib fromMemory = DecodeMemory(module, bytes);
  HLOCAL h = nullptr, b = nullptr;
  ResultCode wideResult = module.getPictureW(bytes.data(), static_cast<LONG_PTR>(bytes.size()),
                                             kInputMemory, &h, &b, nullptr, 0);
  Dib fromWideMemory = TakeDib(wideResult, h, b);
  ASSERT_EQ(fromFile.result, kResultSuccess);
  for (const Dib* other : {&fromWideName, &fromMemory, &fromWideMemory}) {
    ASSERT_EQ(other->result, kResultSuccess);
    EXPECT_EQ(other->header, fromFile.header);
    EXPECT_EQ(other->pixels, fromFile.pixels);
  }
  // Bytes 14 on of the library's own BMP, cut at its pixel offset.
  LibraryBlocks library = LibraryCut(module, bytes);
  EXPECT_EQ(fromFile.header, library.header);
  EXPECT_EQ(fromFile.pixels, library.pixels);
}

TEST_F(DecoderTest, HigherFlagBitsAndFileLengthAreIgnored) {
  std::string name = Picture();
  std::vector<unsigned char> bytes = ReadBytes(name);
  Dib reference = DecodeFile(module, name);
  ASSERT_EQ(Call(module.getPicture, name.c_str(), -12345, kInputFile | 8), kResultSuccess);
  Dib flagged = TakeDib(kResultSuccess, header, bits);
  EXPECT_EQ(flagged.pixels, reference.pixels);
  ASSERT_EQ(Call(module.getPicture, bytes.data(), static_cast<LONG_PTR>(bytes.size()), kInputMemory | 8),
            kResultSuccess);
  EXPECT_EQ(TakeDib(kResultSuccess, header, bits).pixels, reference.pixels);
}

TEST_F(DecoderTest, MemoryImageIsReadInPlaceAndLeftUnchanged) {
  std::vector<unsigned char> bytes = ReadBytes(Picture());
  std::vector<unsigned char> before = bytes;
  LONG_PTR length = static_cast<LONG_PTR>(bytes.size());
  // Only the low 32 bits of a 64-bit length count.
  if (sizeof(LONG_PTR) == 8) length |= static_cast<LONG_PTR>(static_cast<uint64_t>(1) << 32);
  ASSERT_EQ(Call(module.getPicture, bytes.data(), length, kInputMemory), kResultSuccess);
  FreeBlocks();
  EXPECT_EQ(bytes, before);
}

TEST_F(DecoderTest, MissingFileFailsBeforeAnyReport) {
  std::string name = ScratchFolder() + "/missing.png";
  for (GetPictureFunction function : {module.getPicture, module.getPictureW}) {
    std::basic_string<WCHAR> wide = Wide(name);
    const void* source = function == module.getPicture ? static_cast<const void*>(name.c_str()) : wide.c_str();
    EXPECT_EQ(Call(function, source, 0, kInputFile), kResultFileReadError);
    EXPECT_TRUE(progressReports.empty());
    EXPECT_EQ(header, HostValue());
    EXPECT_EQ(bits, HostValue());
  }
}

TEST_F(DecoderTest, BadDataFailsAfterBothReports) {
  std::string folder = ScratchFolder();
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", std::vector<unsigned char>(5000, 'a')},
      {"truncated", [] {
         std::vector<unsigned char> png = ReadBytes(Picture());
         png.resize(png.size() / 2);
         return png;
       }()},
  };
  for (const Case& c : cases) {
    std::string path = folder + "/" + c.name;
    WriteBytes(path, c.bytes);
    // A truncated picture leaves an error on the wand, even where the
    // library kept the rows it read: no host gets it as a success.
    EXPECT_EQ(Call(module.getPicture, path.c_str(), 0, kInputFile), kResultFileReadError) << c.name;
    EXPECT_TRUE(BothReported()) << c.name;
    EXPECT_EQ(header, HostValue()) << c.name;
    EXPECT_EQ(bits, HostValue()) << c.name;
  }
  // A memory image of no bytes is handed to the library as it is.
  unsigned char nothing = 0;
  EXPECT_EQ(Call(module.getPicture, &nothing, 0, kInputMemory), kResultFileReadError);
  EXPECT_TRUE(BothReported());
}

// The library reads a WebP over its width limit as a success, with an error
// left on the wand and no usable picture. Debian's library is held to 16000
// pixels a side by the system's policy; our build of the shipped one reads
// no policy file, so the host holds it to the same; the Windows builds allow
// more.
#if !defined(_WIN32)
TEST_F(DecoderTest, ReadThatLeavesAnErrorFails) {
#if !defined(VELMORA_LIBRARY_READS_SYSTEM_POLICY)
  ASSERT_TRUE(StartLibraryWithPolicy(
      module, "<policymap><policy domain=\"resource\" name=\"width\" value=\"16000\"/></policymap>"));
#endif
  EXPECT_EQ(DecodeFile(module, FixturePath("wide.webp")).result, kResultFileReadError);
  EXPECT_EQ(DecodeMemory(module, ReadBytes(FixturePath("wide.webp"))).result, kResultFileReadError);
}
#endif

TEST_F(DecoderTest, OverlongAnsiNameIsCutNotOverrun) {
  std::string name(1000, 'n');
  EXPECT_EQ(Call(module.getPicture, name.c_str(), 0, kInputFile), kResultFileReadError);
  EXPECT_TRUE(progressReports.empty());
}

TEST_F(DecoderTest, NullProgressGivesNoReports) {
  std::string name = Picture();
  HLOCAL h = nullptr, b = nullptr;
  ASSERT_EQ(module.getPicture(name.c_str(), 0, kInputFile, &h, &b, nullptr, kUserData), kResultSuccess);
  FreeBlock(h);
  FreeBlock(b);
}

}  // namespace
