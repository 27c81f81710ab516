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

struct PictureRow {
  std::string path;
  bool decodes;
  int32_t accepted;  // IsSupported's answer, by buffer and by handle
};

// The fixtures of every format, and PngSuite: its good files all decode and
// are accepted; of its broken ones ("x..."), those with a damaged signature
// are refused, the others still show PNG's signature and are accepted, and
// none decodes.
std::vector<PictureRow> PictureRows() {
  std::vector<PictureRow> rows;
  for (const char* name : {"picture.bmp", "picture.tif", "picture.webp", "picture.gif", "picture.jpg",
                           "picture.png", "picture.ppm", "picture.pgm", "picture.pbm", "picture.sgi",
                           "picture.xpm", "picture.pcx", "animated.gif", "layered.psd", "pages.tif"}) {
    rows.push_back({FixturePath(name), true, 1});
  }
  // No signature to tell a TGA by: the file decodes as the format its name
  // picks, but the probe is asked here without a name.
  rows.push_back({FixturePath("picture.tga"), true, 0});
  for (const std::string& path : FilesIn(CorpusPath("pngsuite/png"), ".png")) {
    if (BaseName(path)[0] != 'x') rows.push_back({path, true, 1});
  }
  const std::pair<const char*, int32_t> broken[] = {
      {"xc1n0g08", 1}, {"xc9n2c08", 1}, {"xcrn0g04", 0}, {"xcsn0g01", 1}, {"xd0n2c08", 1},
      {"xd3n2c08", 1}, {"xd9n2c08", 1}, {"xdtn0g01", 1}, {"xhdn0g08", 1}, {"xlfn0g04", 0},
      {"xs1n0g01", 0}, {"xs2n0g01", 0}, {"xs4n0g01", 0}, {"xs7n0g01", 0},
  };
  for (const auto& [name, accepted] : broken) {
    rows.push_back({CorpusPath(std::string("pngsuite/png/") + name + ".png"), false, accepted});
  }
  return rows;
}

TEST_F(ProbeTest, EachPictureGetsItsAnswer) {
  for (const PictureRow& row : PictureRows()) {
    SCOPED_TRACE(BaseName(row.path));
    EXPECT_EQ(DecodeFile(module, row.path).result == kResultSuccess, row.decodes);
    EXPECT_EQ(ByBuffer(row.path), row.accepted);
    EXPECT_EQ(ByHandle(row.path), row.accepted);
  }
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
