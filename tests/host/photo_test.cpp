// Photos as phones and cameras write them come back as they were taken:
// upright, whatever orientation their file records (Exif, a TIFF tag, a
// HEIF file's irot and imir boxes, never those and its Exif both), and in
// sRGB, whatever colour profile they carry. Every case that
// fixtures/make_photo_fixtures.py made, against Pillow's reading of it.
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>

#include "support/bare_library.h"
#include "support/dib_pixels.h"
#include "support/test_host.h"

namespace {

struct PhotoCase {
  std::string kind;  // "upright" or "colour"
  std::string picture;
  std::string rgba;  // width, height, then RGBA rows from the top
  uint32_t step;     // samples every pixel (1), or each block's centre
};

void PrintTo(const PhotoCase& photo, std::ostream* out) { *out << photo.picture; }

std::vector<PhotoCase> PhotoCases() {
  std::vector<PhotoCase> cases;
  std::ifstream list(FixturePath("photos/cases.txt"));
  PhotoCase photo;
  while (list >> photo.kind >> photo.picture >> photo.rgba >> photo.step) cases.push_back(photo);
  return cases;
}

#if defined(VELMORA_LIBRARY_IS_DEBIANS)
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
#endif

// What Debian 12's ImageMagick 6 does not read: a PNG's eXIf, a WebP's
// Exif orientation, a HEIC's colour profile.
bool LibraryReadsWhatMatters(const PhotoCase& photo) {
#if defined(VELMORA_LIBRARY_IS_DEBIANS)
  if (photo.kind == "upright") return !EndsWith(photo.picture, ".png") && !EndsWith(photo.picture, ".webp");
  return !EndsWith(photo.picture, ".heic");
#else
  (void)photo;
  return true;
#endif
}

uint32_t Read32(const std::vector<unsigned char>& bytes, size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

std::string PixelText(const unsigned char* pixel) {
  std::ostringstream text;
  text << "(" << int{pixel[0]} << ", " << int{pixel[1]} << ", " << int{pixel[2]} << ")";
  return text.str();
}

class PhotoTest : public ModuleTest, public ::testing::WithParamInterface<PhotoCase> {};

TEST_P(PhotoTest, ComesBackAsTaken) {
  const PhotoCase& photo = GetParam();
  if (!LibraryReadsWhatMatters(photo)) GTEST_SKIP() << "this library does not read what the case is about";
  std::vector<unsigned char> reference = ReadBytes(FixturePath("photos/" + photo.rgba));
  ASSERT_GE(reference.size(), 8u);
  uint32_t width = Read32(reference, 0), height = Read32(reference, 4);
  ASSERT_EQ(reference.size(), 8 + size_t{4} * width * height);

  Dib dib = DecodeFile(module, FixturePath("photos/" + photo.picture));
  ASSERT_EQ(dib.result, kResultSuccess);
  std::vector<unsigned char> rgba = DibToRgba(dib);
  ASSERT_FALSE(rgba.empty()) << "a DIB of a form the test can't read";
  ASSERT_EQ(dib.layout.width, static_cast<int32_t>(width));
  ASSERT_EQ(dib.layout.rows, height);

  // Upright pictures are the same pixels turned: rounding apart, each is
  // Pillow's. A conversion to sRGB may round otherwise near the gamut's
  // edge, but little and seldom.
  bool colour = photo.kind == "colour";
  const int within = 3, everywhere = colour ? 16 : within;
  size_t sampled = 0, differing = 0, worst = 0;
  int largest = 0;
  uint32_t offset = photo.step / 2;
  for (uint32_t y = offset; y < height; y += photo.step) {
    for (uint32_t x = offset; x < width; x += photo.step) {
      size_t i = size_t{y} * width + x;
      int difference = 0;
      for (int c = 0; c < 3; ++c) difference = std::max(difference, abs(rgba[4 * i + c] - reference[8 + 4 * i + c]));
      ++sampled;
      if (difference > within) ++differing;
      if (difference > largest) largest = difference, worst = i;
    }
  }
  std::string at = "the largest at x " + std::to_string(worst % width) + ", y " + std::to_string(worst / width) +
                   " is " + PixelText(&rgba[4 * worst]) + ", Pillow reads " + PixelText(&reference[8 + 4 * worst]);
  EXPECT_LE(largest, everywhere) << at;
  if (colour) {
    EXPECT_LE(differing * 1000, sampled * 5) << differing << " of " << sampled << " pixels; " << at;
  }
}

std::string CaseName(const ::testing::TestParamInfo<PhotoCase>& info) {
  return TestNameOf(info.param.picture);
}

INSTANTIATE_TEST_SUITE_P(Photos, PhotoTest, ::testing::ValuesIn(PhotoCases()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PhotoTest);

TEST(PhotoCases, TheFixturesMadeSome) { EXPECT_GT(PhotoCases().size(), 50u) << FixturePath("photos"); }

// The stored values of a wide-gamut picture are far from its sRGB ones, so
// that the comparison above tells a converted picture from one that is not.
class PhotoProfileTest : public ModuleTest {};

TEST_F(PhotoProfileTest, WideGamutPicturesNeedTheConversion) {
  for (const char* name : {"display-p3.jpg", "deep-display-p3.png", "cmyk-profile.jpg"}) {
    SCOPED_TRACE(name);
    std::string path = FixturePath(std::string("photos/") + name);
    std::vector<unsigned char> converted = DibToRgba(DecodeFile(module, path));
    std::vector<unsigned char> asStored = DibToRgba(DibOfLibrary(module, ReadBytes(path)));
    ASSERT_EQ(converted.size(), asStored.size());
    int largest = 0;
    for (size_t i = 0; i < converted.size(); ++i) largest = std::max(largest, abs(converted[i] - asStored[i]));
    EXPECT_GT(largest, 20);
  }
}

}  // namespace
