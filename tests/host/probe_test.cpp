// IsSupported and IsSupportedW as a host uses them: by buffer and by handle,
// behind the extension filter of a loaded configuration.
#include <filesystem>

#include "support/test_host.h"

namespace {

class ProbeTest : public ModuleTest {
 protected:
  // The first 2048 bytes of a file, as a host hands them over.
  static std::vector<unsigned char> Header(const std::string& path) {
    std::vector<unsigned char> bytes = ReadBytes(path);
    bytes.resize(2048, 0);
    return bytes;
  }
  int32_t ByBuffer(const std::string& path) {
    std::vector<unsigned char> header = Header(path);
    return module.isSupported(nullptr, reinterpret_cast<UINT_PTR>(header.data()));
  }
  int32_t ByHandle(const std::string& path) {
    UINT_PTR handle = OpenHandle(path);
    int32_t answer = module.isSupportedW(nullptr, handle);
    CloseOpenHandle(handle);
    return answer;
  }
  // The module in a folder of its own with this configuration beside it.
  void Configure(const std::string& content) {
    std::string folder = ScratchFolder();
    LoadModuleAt(CopyModuleNamed(folder, "velmora"));
    WriteText(folder + "/velmora.cfg", content);
  }
};

TEST_F(ProbeTest, EveryDecodablePictureIsAccepted) {
  std::vector<std::string> pictures = FilesIn(CorpusPath("pngsuite/png"), ".png");
  for (const char* format : {"bmp", "tif", "webp", "gif", "jpg", "png", "ppm", "pgm", "pbm", "sgi",
                             "xpm", "pcx"}) {
    pictures.push_back(FixturePath(std::string("picture.") + format));
  }
  for (const char* multi : {"animated.gif", "layered.psd", "pages.tif"}) pictures.push_back(FixturePath(multi));
  int accepted = 0;
  for (const std::string& picture : pictures) {
    if (DecodeFile(module, picture).result != kResultSuccess) continue;
    SCOPED_TRACE(BaseName(picture));
    EXPECT_EQ(ByBuffer(picture), 1);
    EXPECT_EQ(ByHandle(picture), 1);
    ++accepted;
  }
  EXPECT_GT(accepted, 170);
}

TEST_F(ProbeTest, WhatIsNoPictureIsRefused) {
  std::string folder = ScratchFolder();
  WriteText(folder + "/notes.txt", std::string(3000, 'x') + "\nplain text, no picture\n");
  WriteText(folder + "/empty", "");
  WriteBytes(folder + "/zeros", std::vector<unsigned char>(2048, 0));
  for (const char* name : {"notes.txt", "empty", "zeros"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ByBuffer(folder + "/" + name), 0);
    EXPECT_EQ(ByHandle(folder + "/" + name), 0);
  }
}

TEST_F(ProbeTest, HandleIsReadFromItsPositionAndLeftOpen) {
  std::string picture = FixturePath("picture.png");
  UINT_PTR handle = OpenHandle(picture);
  EXPECT_EQ(module.isSupportedW(nullptr, handle), 1);
  EXPECT_EQ(HandlePosition(handle), 2048);
  // Not rewound: the second read starts in the middle of the picture.
  EXPECT_EQ(module.isSupportedW(nullptr, handle), 0);
  EXPECT_EQ(HandlePosition(handle), 4096);
  SeekHandle(handle, 0);
  EXPECT_EQ(module.isSupported(nullptr, handle), 1);
  CloseOpenHandle(handle);  // still the host's to close

  // A short file: read to its end, and the probe still decides.
  std::string small = CorpusPath("pngsuite/png/basn0g01.png");
  ASSERT_LT(std::filesystem::file_size(small), 2048u);
  handle = OpenHandle(small);
  EXPECT_EQ(module.isSupportedW(nullptr, handle), 1);
  EXPECT_EQ(HandlePosition(handle), static_cast<int64_t>(std::filesystem::file_size(small)));
  // At the end of the file the read gives nothing, and nothing is no picture.
  EXPECT_EQ(module.isSupportedW(nullptr, handle), 0);
  CloseOpenHandle(handle);
}

TEST_F(ProbeTest, HandleZeroIsNoFile) {
  EXPECT_EQ(module.isSupportedW(nullptr, 0), 0);
  EXPECT_EQ(module.isSupported(nullptr, 0), 0);
}

struct FilteredRow {
  const char* name;
  bool probed;  // the name passes, so the probe decides
};

TEST_F(ProbeTest, ConfiguredFilterDecidesBeforeAnyRead) {
  Configure("filter=*.jpg\r\n");
  const FilteredRow rows[] = {{"a.png", false}, {"a.jpg", true}, {"photo", true}, {"A.JPG", true}};
  std::string picture = FixturePath("picture.jpg");
  for (const FilteredRow& row : rows) {
    SCOPED_TRACE(row.name);
    UINT_PTR handle = OpenHandle(picture);
    EXPECT_EQ(module.isSupportedW(Wide(row.name).c_str(), handle), row.probed ? 1 : 0);
    EXPECT_EQ(HandlePosition(handle), row.probed ? 2048 : 0);
    SeekHandle(handle, 0);
    EXPECT_EQ(module.isSupported(row.name, handle), row.probed ? 1 : 0);
    EXPECT_EQ(HandlePosition(handle), row.probed ? 2048 : 0);
    CloseOpenHandle(handle);
  }
  // A null name skips the filter.
  EXPECT_EQ(ByBuffer(picture), 1);
}

TEST_F(ProbeTest, WithoutAFilterEveryNameGoesToTheProbe) {
  std::vector<unsigned char> header = Header(FixturePath("picture.gif"));
  for (const char* name : {"a.png", "a.txt", "noextension", "a."}) {
    EXPECT_EQ(module.isSupported(name, reinterpret_cast<UINT_PTR>(header.data())), 1) << name;
    EXPECT_EQ(module.isSupportedW(Wide(name).c_str(), reinterpret_cast<UINT_PTR>(header.data())), 1) << name;
  }
  Configure("no value in this file");
  EXPECT_EQ(module.isSupported("a.txt", reinterpret_cast<UINT_PTR>(header.data())), 1);
}

TEST_F(ProbeTest, AnsiAnswerIsTheWideAnswerForANullName) {
  Configure("filter=*.*\r\n");
  std::string folder = ScratchFolder();
  WriteText(folder + "/text", std::string(4000, 't'));
  for (const std::string& path : {FixturePath("picture.bmp"), FixturePath("picture.webp"),
                                  CorpusPath("pngsuite/png/xs1n0g01.png"), folder + "/text"}) {
    SCOPED_TRACE(BaseName(path));
    std::vector<unsigned char> header = Header(path);
    UINT_PTR address = reinterpret_cast<UINT_PTR>(header.data());
    EXPECT_EQ(module.isSupported(BaseName(path).c_str(), address), module.isSupportedW(nullptr, address));
  }
}

}  // namespace
