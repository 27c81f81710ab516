// Camera raws, made by tests/fixtures/make_dng.py: a 16 x 12 pure blue
// preview in the first directory, and the raw (64 x 48, a neutral grey
// ramp seen through the camera's white balance) in a SubIFD. Developed, a
// raw comes out at the raw's size and grey; read as a TIFF, it is the
// blue preview.
#include <stdlib.h>

#include <string>
#include <vector>

#include "support/dib_pixels.h"
#include "support/test_host.h"

namespace {

const int kRawWidth = 64, kRawHeight = 48;

std::string RawFixture(const std::string& name) { return FixturePath("raws/" + name); }

// The DIB is the developed photo: the raw's size, and at a quarter, half
// and three quarters of the way along the ramp, grey (red, green and blue
// within a few levels) and brighter to the right. Taken without the
// camera's white balance, the red and blue would stand far from the green.
void ExpectDevelopedGrey(const Dib& dib) {
  ASSERT_EQ(dib.result, kResultSuccess);
  ASSERT_EQ(dib.layout.width, kRawWidth);
  ASSERT_EQ(abs(dib.layout.height), kRawHeight);
  std::vector<unsigned char> rgba = DibToRgba(dib);
  ASSERT_EQ(rgba.size(), size_t{4} * kRawWidth * kRawHeight);
  int previous = -1;
  for (int x : {kRawWidth / 4, kRawWidth / 2, 3 * kRawWidth / 4}) {
    SCOPED_TRACE("column " + std::to_string(x));
    const unsigned char* pixel = &rgba[4 * (kRawHeight / 2 * kRawWidth + x)];
    EXPECT_NEAR(pixel[0], pixel[1], 4);
    EXPECT_NEAR(pixel[2], pixel[1], 4);
    EXPECT_GT(pixel[1], previous);
    previous = pixel[1];
  }
}

class CameraRawTest : public ModuleTest {};

// What the bytes are never depends on what the library read before: an
// iPhone's DNG, whose signature ("MM\0*...APPLEDNG") is longer than a
// big-endian TIFF's, is the raw after a TIFF too.
TEST_F(CameraRawTest, AnAppleDngIsTheRawWhateverWasReadBefore) {
  std::vector<unsigned char> apple = ReadBytes(RawFixture("apple.dng"));
  std::vector<unsigned char> tiff = ReadBytes(RawFixture("big-endian.tif"));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Dib before = DecodeMemory(module, tiff);
    ASSERT_EQ(before.result, kResultSuccess);
    EXPECT_EQ(before.layout.width, 32);
    ExpectDevelopedGrey(DecodeMemory(module, apple));
  }
}

// By their signature, from memory: a Canon CR2's header (whose signature
// the library once spelt wrong), and an iPhone's DNG with 32-bit floats in
// Deflate (LibRaw's Deflate reader).
TEST_F(CameraRawTest, RawsKnownByTheirSignatureDevelopFromMemory) {
  for (const char* name : {"canon.cr2", "apple.dng", "apple-deflate.dng"}) {
    SCOPED_TRACE(name);
    ExpectDevelopedGrey(DecodeMemory(module, ReadBytes(RawFixture(name))));
  }
}

// The library hands LibRaw the bytes where they are: no temporary file is
// made for a raw (it was, twice for each decode).
TEST_F(CameraRawTest, ARawDecodesWithoutATemporaryFile) {
  const char* variable = "MAGICK_TEMPORARY_PATH";
  const char* saved = getenv(variable);
  std::string previous = saved != nullptr ? saved : "";
  std::string folder = ScratchFolder();
  SetEnvironment(variable, folder);
  std::vector<unsigned char> raw = ReadBytes(RawFixture("apple.dng"));
  FolderWatch watch(folder);
  Dib dib = DecodeMemory(module, raw);
  bool made = watch.FileMade();
  if (saved != nullptr) SetEnvironment(variable, previous);
  else UnsetEnvironment(variable);
  ExpectDevelopedGrey(dib);
  EXPECT_FALSE(made) << "the decode made a file in " << folder;
}

}  // namespace
