// Pictures whose bytes carry no signature (Targa, icons, cursors and the
// other such formats of the library) are read as the format that their
// file's extension names, and only then: never from memory, never under
// another name, never where the bytes name a format of their own, never
// past the configured filter or the security policy.
#include <stdlib.h>

#include <string>

#include "support/bare_library.h"
#include "support/test_host.h"

namespace {

struct NamedPicture {
  const char* fixture;
  const char* format;  // the library's name of the format that the extension picks
  int width;           // of the first image
  int height;
};

const NamedPicture kPictures[] = {
    {"targa-24.tga", "TGA", 240, 180},     {"targa-24-rle.tga", "TGA", 240, 180},
    {"targa-32.tga", "TGA", 240, 180},     {"targa-32-rle.tga", "TGA", 240, 180},
    {"targa.icb", "ICB", 240, 180},        {"targa.vda", "VDA", 240, 180},
    {"targa.vst", "VST", 240, 180},        {"sizes.ico", "ICO", 48, 48},
    {"png-entry.ico", "ICO", 256, 256},    {"cursor.cur", "CUR", 32, 32},
    {"picture.wbmp", "WBMP", 240, 180},    {"picture.otb", "OTB", 240, 180},
    {"picture.palm", "PALM", 240, 180},    {"picture.rgf", "RGF", 240, 180},
    {"picture.six", "SIX", 240, 180},      {"picture.sixel", "SIXEL", 240, 180},
    {"picture.aai", "AAI", 240, 180},
    {"picture.avs", "AVS", 240, 180},      {"picture.mtv", "MTV", 240, 180},
    {"picture.hrz", "HRZ", 256, 240},      {"picture.ipl", "IPL", 240, 180},
};

class FormatByExtensionTest : public ModuleTest {
 protected:
  // The first 2048 bytes, as a host hands them over.
  static std::vector<unsigned char> Header(std::vector<unsigned char> bytes) {
    bytes.resize(2048, 0);
    return bytes;
  }
  // IsSupported and IsSupportedW by buffer, which must agree.
  int32_t ByBuffer(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::vector<unsigned char> header = Header(bytes);
    UINT_PTR address = reinterpret_cast<UINT_PTR>(header.data());
    int32_t answer = module.isSupported(name.c_str(), address);
    EXPECT_EQ(module.isSupportedW(Wide(name).c_str(), address), answer) << name;
    return answer;
  }
  // IsSupported and IsSupportedW by handle, which must agree.
  int32_t ByHandle(const std::string& name, const std::string& path) {
    UINT_PTR handle = OpenHandle(path);
    int32_t answer = module.isSupported(name.c_str(), handle);
    SeekHandle(handle, 0);
    EXPECT_EQ(module.isSupportedW(Wide(name).c_str(), handle), answer) << name;
    CloseOpenHandle(handle);
    return answer;
  }
  // The bytes as a file of this name in a scratch folder.
  static std::string Copy(const std::vector<unsigned char>& bytes, const std::string& name) {
    std::string path = ScratchFolder() + "/" + name;
    WriteBytes(path, bytes);
    return path;
  }
  // The module in a folder of its own with this configuration beside it.
  void Configure(const std::string& content) {
    std::string folder = ScratchFolder();
    LoadModuleAt(CopyModuleNamed(folder, "velmora"));
    WriteText(folder + "/velmora.cfg", content);
  }
};

TEST_F(FormatByExtensionTest, EachIsAcceptedByNameAndDecodesAsTheLibraryReadsItsFormat) {
  for (const NamedPicture& picture : kPictures) {
    SCOPED_TRACE(picture.fixture);
    std::string path = FixturePath(picture.fixture);
    std::vector<unsigned char> bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 2048u);  // the probe sees only a part
    EXPECT_EQ(ByBuffer(picture.fixture, bytes), 1);
    EXPECT_EQ(ByHandle(picture.fixture, path), 1);

    Dib byAnsiName = DecodeFile(module, path);
    Dib byWideName = DecodeFileW(module, Wide(path));
    ASSERT_EQ(byAnsiName.result, kResultSuccess);
    ASSERT_EQ(byWideName.result, kResultSuccess);
    EXPECT_EQ(byWideName.header, byAnsiName.header);
    EXPECT_EQ(byWideName.pixels, byAnsiName.pixels);
    // A file of several images gives its first, as every such file does.
    EXPECT_EQ(byAnsiName.layout.width, picture.width);
    EXPECT_EQ(abs(byAnsiName.layout.height), picture.height);

    LibraryBlocks library = LibraryCut(module, bytes, picture.format);
    EXPECT_EQ(byAnsiName.header, library.header);
    EXPECT_EQ(byAnsiName.pixels, library.pixels);
  }
}

struct NameRow {
  const char* name;
  bool picks;  // the name's extension picks the format
};

TEST_F(FormatByExtensionTest, OnlyTheExtensionItselfPicksInAnyCase) {
  std::vector<unsigned char> targa = ReadBytes(FixturePath("targa-24.tga"));
  const NameRow rows[] = {
      {"PICTURE.TGA", true},  {"picture.Tga", true},      {"a.b.tga", true},
      {"picture.png", false}, {"picture", false},          {"picture.tga.bak", false},
      {"picture.tg", false},  {"picture.tgaa", false},     {"tga", false},
      {"picture.", false},    {"picture.tga.png", false},
  };
  for (const NameRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::string path = Copy(targa, row.name);
    EXPECT_EQ(ByBuffer(row.name, targa), row.picks ? 1 : 0);
    EXPECT_EQ(ByHandle(row.name, path), row.picks ? 1 : 0);
    EXPECT_EQ(DecodeFile(module, path).result, row.picks ? kResultSuccess : kResultFileReadError);
    EXPECT_EQ(DecodeFileW(module, Wide(path)).result, row.picks ? kResultSuccess : kResultFileReadError);
  }
}

TEST_F(FormatByExtensionTest, WithoutTheNameTheSameBytesAreRefusedAsBefore) {
  for (const NamedPicture& picture : kPictures) {
    SCOPED_TRACE(picture.fixture);
    std::vector<unsigned char> bytes = ReadBytes(FixturePath(picture.fixture));
    std::vector<unsigned char> header = Header(bytes);
    EXPECT_EQ(module.isSupported(nullptr, reinterpret_cast<UINT_PTR>(header.data())), 0);
    EXPECT_EQ(module.isSupportedW(nullptr, reinterpret_cast<UINT_PTR>(header.data())), 0);
    EXPECT_EQ(ByBuffer("picture.png", bytes), 0);
    EXPECT_EQ(DecodeFile(module, Copy(bytes, "picture.png")).result, kResultFileReadError);
    // A memory image has no name.
    EXPECT_EQ(DecodeMemory(module, bytes).result, kResultFileReadError);
  }
}

TEST_F(FormatByExtensionTest, BytesThatNameAFormatAreReadAsThatFormatUnderAnyName) {
  const char* const kNames[] = {"as.tga", "as.ico", "as.cur", "as.hrz", "as.wbmp"};
  for (const char* fixture : {"picture.png", "picture.bmp", "picture.gif", "picture.ppm",
                              "picture.tif"}) {
    std::vector<unsigned char> bytes = ReadBytes(FixturePath(fixture));
    Dib fromMemory = DecodeMemory(module, bytes);
    ASSERT_EQ(fromMemory.result, kResultSuccess) << fixture;
    for (const char* name : kNames) {
      SCOPED_TRACE(std::string(fixture) + " as " + name);
      EXPECT_EQ(ByBuffer(name, bytes), 1);
      Dib byName = DecodeFile(module, Copy(bytes, name));
      ASSERT_EQ(byName.result, kResultSuccess);
      EXPECT_EQ(byName.header, fromMemory.header);
      EXPECT_EQ(byName.pixels, fromMemory.pixels);
    }
  }
}

TEST_F(FormatByExtensionTest, NoNamePicksVips) {
  // A broken VIPS header, on which ImageMagick 6's reader writes through a
  // null pointer: the name adds nothing. 6 knows no VIPS signature and
  // refuses the bytes; 7 knows one and reads them as under any name.
  const unsigned char kBroken[] = {0x08, 0xf2, 0xa6, 0xb6, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0,
                                   0, 3, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0x16, 0, 0, 0x2d, 0xff};
  std::vector<unsigned char> bytes(kBroken, kBroken + sizeof kBroken);
  std::string named = Copy(bytes, "broken.vips");
  std::string unnamed = Copy(bytes, "broken");
  EXPECT_EQ(ByBuffer("broken.vips", bytes), ByBuffer("broken", bytes));
  EXPECT_EQ(ByHandle("broken.vips", named), ByHandle("broken", unnamed));
  Dib byName = DecodeFile(module, named);
  Dib byBytes = DecodeFile(module, unnamed);
  EXPECT_EQ(byName.result, byBytes.result);
  EXPECT_EQ(byName.pixels, byBytes.pixels);
  EXPECT_EQ(DecodeFileW(module, Wide(named)).result, byBytes.result);
}

TEST_F(FormatByExtensionTest, ConfiguredFilterDecidesFirst) {
  std::string targa = FixturePath("targa-24.tga");
  Configure("filter=*.png\r\n");
  UINT_PTR handle = OpenHandle(targa);
  EXPECT_EQ(module.isSupported("picture.tga", handle), 0);
  EXPECT_EQ(module.isSupportedW(Wide("picture.tga").c_str(), handle), 0);
  EXPECT_EQ(HandlePosition(handle), 0);  // refused before any read
  CloseOpenHandle(handle);

  Configure("filter=*.png;*.tga\r\n");
  EXPECT_EQ(ByHandle("picture.tga", targa), 1);
}

TEST_F(FormatByExtensionTest, TextAndTruncatedFilesUnderTheseNamesGiveAResultCode) {
  std::string text = std::string(3000, 'x') + "\nplain text, no picture\n";
  std::vector<unsigned char> notes(text.begin(), text.end());
  // Where the reader tells from the header, the probe refuses the text; an
  // icon, a cursor and a file without a header are accepted by their name
  // alone, and the decoder then refuses them.
  struct Probe {
    const char* name;
    int32_t answer;
  };
  const Probe probes[] = {{"notes.tga", 0}, {"notes.wbmp", 0}, {"notes.ico", 1},
                          {"notes.cur", 1}, {"notes.hrz", 1}};
  for (const Probe& row : probes) {
    SCOPED_TRACE(row.name);
    std::string path = Copy(notes, row.name);
    EXPECT_EQ(ByBuffer(row.name, notes), row.answer);
    EXPECT_EQ(ByHandle(row.name, path), row.answer);
    EXPECT_EQ(DecodeFile(module, path).result, kResultFileReadError);
  }
  struct Cut {
    const char* fixture;
    size_t length;
  };
  const Cut cuts[] = {{"targa-24.tga", 18},       {"targa-24.tga", 5000},
                      {"targa-24-rle.tga", 60000}, {"targa-32-rle.tga", 3},
                      {"sizes.ico", 3000},         {"png-entry.ico", 1000},
                      {"cursor.cur", 100},         {"picture.palm", 4000}};
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(std::string(cut.fixture) + " cut at " + std::to_string(cut.length));
    std::vector<unsigned char> bytes = ReadBytes(FixturePath(cut.fixture));
    bytes.resize(cut.length);
    std::string name = "cut" + std::string(cut.fixture).substr(std::string(cut.fixture).rfind('.'));
    std::string path = Copy(bytes, name);
    // Whatever the probe answers, the buffer and the handle agree on it.
    EXPECT_EQ(ByBuffer(name, bytes), ByHandle(name, path));
    ResultCode result = DecodeFile(module, path).result;
    EXPECT_TRUE(result == kResultFileReadError || result == kResultBrokenData) << result;
  }
}

TEST_F(FormatByExtensionTest, FormatThatThePolicyRefusesIsNotReadByName) {
  // A host that uses the library itself and refuses Targa in its own policy.
  ASSERT_TRUE(StartLibraryWithPolicy(
      module, "<policymap><policy domain=\"coder\" rights=\"none\" pattern=\"TGA\"/></policymap>"));
  std::string targa = FixturePath("targa-24.tga");
  EXPECT_EQ(ByBuffer("picture.tga", ReadBytes(targa)), 0);
  EXPECT_EQ(ByHandle("picture.tga", targa), 0);
  EXPECT_EQ(DecodeFile(module, targa).result, kResultFileReadError);
  EXPECT_EQ(DecodeFileW(module, Wide(targa)).result, kResultFileReadError);
  // Only what the policy names is refused.
  std::string icon = FixturePath("sizes.ico");
  EXPECT_EQ(ByHandle("sizes.ico", icon), 1);
  EXPECT_EQ(DecodeFile(module, icon).result, kResultSuccess);
}

}  // namespace
