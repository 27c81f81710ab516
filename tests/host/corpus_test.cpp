// The PNG test suite through velmora: every good file gives, from a file and
// from memory, exactly the DIB that the library itself writes, with the
// pixels that another decoder read; every broken file gives a result code.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "support/bare_library.h"
#include "support/dib_pixels.h"
#include "support/test_host.h"

namespace {

// The RGBA that another decoder read, as the flat array of its json file;
// for 16-bit files the 8-bit reduction ("_to8") where there is one.
std::vector<int> ExpectedRgba(const std::string& png) {
  std::string stem = BaseName(png).substr(0, BaseName(png).size() - 4);
  std::string json = CorpusPath("pngsuite/json/" + stem + "_to8.json");
  if (!std::filesystem::exists(json)) json = CorpusPath("pngsuite/json/" + stem + ".json");
  std::vector<unsigned char> text = ReadBytes(json);
  std::vector<int> values;
  int value = -1;
  for (unsigned char c : text) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else if (value >= 0) {
      values.push_back(value);
      value = -1;
    }
  }
  // A file without an 8-bit reduction lists 16-bit samples.
  if (!values.empty() && *std::max_element(values.begin(), values.end()) > 255) {
    for (int& sample : values) sample = (sample + 128) / 257;
  }
  return values;
}

// The largest difference of any channel, over pixels that are not fully
// transparent in both (the colour under alpha 0 carries no meaning).
int LargestDifference(const std::vector<unsigned char>& actual, const std::vector<int>& expected) {
  int largest = 0;
  for (size_t i = 0; i + 3 < actual.size(); i += 4) {
    if (actual[i + 3] == 0 && expected[i + 3] == 0) continue;
    for (size_t c = 0; c < 4; ++c) largest = std::max(largest, abs(actual[i + c] - expected[i + c]));
  }
  return largest;
}

class CorpusTest : public ModuleTest {};

TEST_F(CorpusTest, GoodFilesMatchTheLibraryAndTheReference) {
  int compared = 0;
  for (const std::string& png : FilesIn(CorpusPath("pngsuite/png"), ".png")) {
    if (BaseName(png)[0] == 'x') continue;
    SCOPED_TRACE(BaseName(png));
    std::vector<unsigned char> bytes = ReadBytes(png);
    Dib fromFile = DecodeFile(module, png);
    Dib fromMemory = DecodeMemory(module, bytes);
    ASSERT_EQ(fromFile.result, kResultSuccess);
    ASSERT_EQ(fromMemory.result, kResultSuccess);
    EXPECT_EQ(fromMemory.header, fromFile.header);
    EXPECT_EQ(fromMemory.pixels, fromFile.pixels);

    LibraryBlocks library = LibraryCut(module, bytes);
    ASSERT_FALSE(library.header.empty());
    EXPECT_EQ(fromFile.header, library.header);
    EXPECT_EQ(fromFile.pixels, library.pixels);

    std::vector<unsigned char> rgba = DibToRgba(fromFile);
    std::vector<int> expected = ExpectedRgba(png);
    ASSERT_EQ(rgba.size(), expected.size());
    EXPECT_LE(LargestDifference(rgba, expected), 1);
    ++compared;
  }
  EXPECT_GT(compared, 150);
}

TEST_F(CorpusTest, BrokenFilesGiveAResultCode) {
  int broken = 0;
  for (const std::string& png : FilesIn(CorpusPath("pngsuite/png"), ".png")) {
    if (BaseName(png)[0] != 'x') continue;
    SCOPED_TRACE(BaseName(png));
    Dib fromFile = DecodeFile(module, png);
    Dib fromMemory = DecodeMemory(module, ReadBytes(png));
    EXPECT_NE(fromFile.result, kResultSuccess);
    EXPECT_EQ(fromMemory.result, fromFile.result);
    ++broken;
  }
  EXPECT_GT(broken, 10);
}

}  // namespace
