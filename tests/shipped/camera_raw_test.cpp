// Camera raws, made by tests/fixtures/make_dng.py: a 16 x 12 pure blue
// preview in the first directory, and the raw (64 x 48, a neutral grey
// ramp seen through the camera's white balance) in a SubIFD. Developed, a
// raw comes out at the raw's size and grey; read as a TIFF, it is the
// blue preview. A file's name that says raw develops it; bytes alone are
// what their signature says.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "support/dib_pixels.h"
#include "support/test_host.h"

namespace {

const int kRawWidth = 64, kRawHeight = 48;

std::string RawFixture(const std::string& name) { return FixturePath("raws/" + name); }

// The DIB is the developed photo: the raw's size (its sides swapped when
// it was turned upright), and at a quarter, half and three quarters of the
// way along the ramp (left to right, or top to bottom once turned), grey
// (red, green and blue within a few levels) and brighter further along.
// Taken without the camera's white balance, the red and blue would stand
// far from the green.
void ExpectDevelopedGrey(const Dib& dib, bool turned = false) {
  int width = turned ? kRawHeight : kRawWidth, height = turned ? kRawWidth : kRawHeight;
  ASSERT_EQ(dib.result, kResultSuccess);
  ASSERT_EQ(dib.layout.width, width);
  ASSERT_EQ(abs(dib.layout.height), height);
  std::vector<unsigned char> rgba = DibToRgba(dib);
  ASSERT_EQ(rgba.size(), size_t{4} * width * height);
  int previous = -1;
  for (int along : {kRawWidth / 4, kRawWidth / 2, 3 * kRawWidth / 4}) {
    SCOPED_TRACE("along the ramp " + std::to_string(along));
    int x = turned ? width / 2 : along, y = turned ? along : height / 2;
    const unsigned char* pixel = &rgba[4 * (y * width + x)];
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

// Every name of a raw that LibRaw reads opens the file as the developed
// photo, in any case, through either export, although its bytes say TIFF;
// IsSupported takes it, and GetPictureInfo tells the photo's size. The same bytes in memory, which have no name,
// are what they say: the TIFF's first directory, the blue preview.
TEST_F(CameraRawTest, EachRawNameOpensTheDevelopedPhoto) {
  const char* const kNames[] = {"3fr", "arw", "cr2", "cr3", "crw", "dcr", "dng", "erf", "fff",
                                "iiq", "k25", "kdc", "mdc", "mef", "mos", "mrw", "nef", "nrw",
                                "orf", "pef", "raf", "raw", "rmf", "rw2", "rwl", "sr2", "srf",
                                "srw", "sti", "x3f", "NEF", "Dng"};
  std::vector<unsigned char> raw = ReadBytes(RawFixture("preview-first.dng"));
  std::string folder = ScratchFolder();
  for (const char* extension : kNames) {
    std::string path = folder + "/photo." + extension;
    SCOPED_TRACE(path);
    WriteBytes(path, raw);
    ExpectDevelopedGrey(DecodeFile(module, path));
    EXPECT_EQ(module.isSupported(path.c_str(), reinterpret_cast<UINT_PTR>(raw.data())), 1);
    PictureInfo info;
    ASSERT_EQ(module.getPictureInfo(path.c_str(), 0, kInputFile, &info), kResultSuccess);
    EXPECT_EQ(info.width, kRawWidth);
    EXPECT_EQ(info.height, kRawHeight);
  }
  ExpectDevelopedGrey(DecodeFileW(module, Wide(folder + "/photo.NEF")));
  Dib preview = DecodeMemory(module, raw);
  ASSERT_EQ(preview.result, kResultSuccess);
  EXPECT_EQ(preview.layout.width, 16);
  EXPECT_EQ(abs(preview.layout.height), 12);
  std::vector<unsigned char> rgba = DibToRgba(preview);
  ASSERT_FALSE(rgba.empty());
  EXPECT_EQ(rgba[0], 0);
  EXPECT_EQ(rgba[2], 255);
}

// Both byte orders and Deflate floats by their name; a name that says TIFF
// keeps the TIFF's first directory.
TEST_F(CameraRawTest, TheNameDecidesOnlyForRaws) {
  for (const char* name : {"preview-first.dng", "big-endian.dng", "deflate.dng"}) {
    SCOPED_TRACE(name);
    ExpectDevelopedGrey(DecodeFile(module, RawFixture(name)));
  }
  std::string tiff = ScratchFolder() + "/photo.tif";
  WriteBytes(tiff, ReadBytes(RawFixture("preview-first.dng")));
  Dib preview = DecodeFile(module, tiff);
  ASSERT_EQ(preview.result, kResultSuccess);
  EXPECT_EQ(preview.layout.width, 16);
}

// Sigma's X3F has no signature that the library knows: its name takes it
// to LibRaw, whose X3F reader tells the picture's size from its sections
// (make_x3f.py's frame: 32 x 24, a property list, a TRUE raw section that
// holds no TRUE planes), and then refuses the data with a result code. A
// header alone is taken by its name and refused likewise.
TEST_F(CameraRawTest, AnX3fGoesToTheRawReaderByItsName) {
  std::string frame = RawFixture("sigma.x3f");
  std::vector<unsigned char> bytes = ReadBytes(frame);
  EXPECT_EQ(module.isSupported(frame.c_str(), reinterpret_cast<UINT_PTR>(bytes.data())), 1);
  EXPECT_EQ(module.isSupported(nullptr, reinterpret_cast<UINT_PTR>(bytes.data())), 0);
  PictureInfo info;
  ASSERT_EQ(module.getPictureInfo(frame.c_str(), 0, kInputFile, &info), kResultSuccess);
  EXPECT_EQ(info.width, 32);
  EXPECT_EQ(info.height, 24);
  EXPECT_EQ(DecodeFile(module, frame).result, kResultFileReadError);

  std::vector<unsigned char> header(2048, 0);
  memcpy(header.data(), "FOVb", 4);
  std::string path = ScratchFolder() + "/photo.x3f";
  WriteBytes(path, header);
  EXPECT_EQ(module.isSupported(path.c_str(), reinterpret_cast<UINT_PTR>(header.data())), 1);
  EXPECT_EQ(DecodeFile(module, path).result, kResultFileReadError);
}

// A raw that its camera marks turned (Orientation 6: the top is on the
// right) comes out upright, turned once: the ramp that ran left to right
// in the raw runs top to bottom.
TEST_F(CameraRawTest, ATurnedRawComesOutUprightOnce) {
  ExpectDevelopedGrey(DecodeFile(module, FixturePath("turned-raw.dng")), true);
}

// A raw's own ICC profile describes the camera's colours or its preview,
// never the developed pixels, which LibRaw hands over in sRGB: the raw
// tagged with a profile of linear light comes out as the same raw without
// one (converted by that profile, its greys came out far too bright).
TEST_F(CameraRawTest, ARawsOwnProfileLeavesTheDevelopedColoursAlone) {
  Dib plain = DecodeFile(module, FixturePath("photos/raw-without-profile.dng"));
  ExpectDevelopedGrey(plain);
  for (bool memory : {false, true}) {
    SCOPED_TRACE(memory ? "memory" : "file");
    std::string tagged = FixturePath("photos/raw-with-profile.dng");
    Dib dib = memory ? DecodeMemory(module, ReadBytes(tagged)) : DecodeFile(module, tagged);
    ASSERT_EQ(dib.result, kResultSuccess);
    EXPECT_EQ(dib.pixels, plain.pixels);
  }
}

}  // namespace
