// Pictures whose pixels the library reads with result 0 must be the pixels
// that Pillow reads from the same file: every case that
// fixtures/make_truth_fixtures.py made, decoded from its file as a host
// does.
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "support/dib_pixels.h"
#include "support/test_host.h"

namespace {

// Rounding in either decoder's colour conversion, no more.
const int kTolerance = 3;

struct TruthCase {
  std::string name;
  std::string picture;
  std::string rgba;  // Pillow's reading: width, height, then RGBA rows from the top
};

void PrintTo(const TruthCase& truth, std::ostream* out) { *out << truth.name; }

// Each <name>.rgba of the truth folder with the picture beside it that has
// the same stem.
std::vector<TruthCase> TruthCases() {
  std::vector<TruthCase> cases;
  std::string folder = FixturePath("truth");
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return cases;
  std::vector<std::string> files = FilesIn(folder, "");
  for (const std::string& rgba : FilesIn(folder, ".rgba")) {
    std::string stem = BaseName(rgba).substr(0, BaseName(rgba).size() - 5);
    for (const std::string& file : files) {
      std::string name = BaseName(file);
      if (file != rgba && name.size() > stem.size() + 1 && name.compare(0, stem.size() + 1, stem + ".") == 0) {
        cases.push_back({stem, file, rgba});
      }
    }
  }
  return cases;
}

uint32_t Read32(const std::vector<unsigned char>& bytes, size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

std::string PixelText(const unsigned char* pixel) {
  std::ostringstream text;
  text << "(" << int{pixel[0]} << ", " << int{pixel[1]} << ", " << int{pixel[2]} << ", " << int{pixel[3]} << ")";
  return text.str();
}

class PictureTruthTest : public ModuleTest, public ::testing::WithParamInterface<TruthCase> {};

TEST_P(PictureTruthTest, PixelsAreThoseThatPillowReads) {
  const TruthCase& truth = GetParam();
  std::vector<unsigned char> reference = ReadBytes(truth.rgba);
  ASSERT_GE(reference.size(), 8u);
  uint32_t width = Read32(reference, 0), height = Read32(reference, 4);
  ASSERT_EQ(reference.size(), 8 + size_t{4} * width * height);

  Dib dib = DecodeFile(module, truth.picture);
  ASSERT_EQ(dib.result, kResultSuccess) << truth.name;
  std::vector<unsigned char> rgba = DibToRgba(dib);
  ASSERT_FALSE(rgba.empty()) << truth.name << ": a DIB of a form the test can't read";
  ASSERT_EQ(dib.layout.width, static_cast<int32_t>(width)) << truth.name;
  ASSERT_EQ(dib.layout.rows, height) << truth.name;

  size_t differing = 0, first = 0;
  for (size_t i = 0; i < size_t{width} * height; ++i) {
    const unsigned char* ours = &rgba[4 * i];
    const unsigned char* pillows = &reference[8 + 4 * i];
    // The colour under alpha 0 carries no meaning.
    int channels = ours[3] == 0 && pillows[3] == 0 ? 0 : 4;
    for (int c = 0; c < channels; ++c) {
      if (abs(ours[c] - pillows[c]) > kTolerance) {
        if (differing++ == 0) first = i;
        break;
      }
    }
  }
  EXPECT_EQ(differing, 0u) << truth.name << ": " << differing << " of " << size_t{width} * height
                           << " pixels differ; the first at x " << first % width << ", y " << first / width
                           << " is " << PixelText(&rgba[4 * first]) << ", Pillow reads "
                           << PixelText(&reference[8 + 4 * first]);
}

std::string CaseName(const ::testing::TestParamInfo<TruthCase>& info) {
  return TestNameOf(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Truth, PictureTruthTest, ::testing::ValuesIn(TruthCases()), CaseName);
// An empty folder fails below, in words.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PictureTruthTest);

TEST(PictureTruthCases, TheFixturesMadeSome) { EXPECT_FALSE(TruthCases().empty()) << FixturePath("truth"); }

}  // namespace
