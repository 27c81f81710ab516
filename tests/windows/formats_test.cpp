// The formats that a viewer's users bring beyond the PNG suite: phone photos
// (HEIC, AVIF), TIFFs compressed with LZMA, Zstandard, WebP, Deflate or
// PixarLog, BZip MIFF, a camera's DNG named as a TIFF, BigTIFF, MNG, JNG,
// XCF, PICT, Photo CD, Palm PDB, CALS and an XPM of thousands of colours go
// through the Windows module as the native library reads them; what the
// security policy denies gives a result code.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/dib_pixels.h"
#include "support/test_host.h"

namespace {

class FormatsTest : public ModuleTest {};

std::string FormatFixture(const std::string& name) { return FixturePath("formats/" + name); }

struct Reference {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};

// What the native library read from the same file, written beside it when
// the fixtures were made (for the XPM of many colours, the pixels it was
// made from).
Reference NativeReading(const std::string& name) {
  Reference reference;
  std::ifstream size(FormatFixture(name + ".size"));
  size >> reference.width >> reference.height;
  reference.rgba = ReadBytes(FormatFixture(name + ".rgba"));
  return reference;
}

struct FormatRow {
  const char* file;
  int tolerance;  // per channel, against the native library's reading
  bool byName;    // known by no signature in its first 2048 bytes: accepted by its name
};

// Lossless 8-bit pictures come back exactly; lossy ones and those with more
// than 8 bits a sample may differ by one step of rounding (other compiler,
// another path to 8 bits). libheif 1.23 upsamples chroma otherwise than
// Debian 12's 1.15: HEIC and AVIF colours differ by up to 5 levels, and
// their alpha, which 6 drops, is the source's as the encoder stored it.
const FormatRow kReadable[] = {
    {"heic-8bit.heic", 5},         {"heic-10bit.heic", 5},   {"heic-alpha.heic", 5},
    {"avif-8bit.avif", 5},         {"avif-alpha.avif", 5},   {"tiff-lzma.tif", 0},
    {"tiff-zstd.tif", 0},          {"tiff-zstd-16bit.tif", 1}, {"tiff-webp.tif", 1},
    {"tiff-zip.tif", 0},           {"tiff-pixarlog.tif", 0}, {"miff-bzip.miff", 0},
    {"camera-dng.tif", 1},         {"palette-many.xpm", 0},  {"palette-many.tif", 1},
    {"returned-TIFF64.tiff64", 0},
    {"returned-MNG.mng", 0},       {"returned-JNG.jng", 1},  {"returned-XCF.xcf", 0},
    {"returned-PICT.pict", 0, true}, {"returned-PCD.pcd", 1, true}, {"returned-PDB.pdb", 0},
    {"returned-CALS.cals", 0},      {"cals-dense-page.cals", 0},
};

int IsSupportedByBuffer(const PluginModule& module, const std::string& path) {
  std::vector<unsigned char> header = ReadBytes(path);
  header.resize(2048);
  return module.isSupported(nullptr, reinterpret_cast<UINT_PTR>(header.data()));
}

TEST_F(FormatsTest, EachFormatReadsAsTheNativeLibraryReadsIt) {
  for (const FormatRow& row : kReadable) {
    SCOPED_TRACE(row.file);
    std::string path = FormatFixture(row.file);
    EXPECT_EQ(IsSupportedByBuffer(module, path), row.byName ? 0 : 1);

    Dib dib = DecodeFile(module, path);
    ASSERT_EQ(dib.result, kResultSuccess);
    Reference native = NativeReading(row.file);
    EXPECT_EQ(dib.layout.width, native.width);
    EXPECT_EQ(abs(dib.layout.height), native.height);
    std::vector<unsigned char> rgba = DibToRgba(dib);
    ASSERT_EQ(rgba.size(), native.rgba.size());
    int largest = 0;
    for (size_t i = 0; i < rgba.size(); ++i) largest = std::max(largest, abs(rgba[i] - native.rgba[i]));
    // A BZip MIFF read without bzip2 gives the compressed bytes as pixels:
    // noise, far from the reference.
    EXPECT_LE(largest, row.tolerance);

    Dib fromMemory = DecodeMemory(module, ReadBytes(path));
    // A memory image has no name: PICT is then unknown, Photo CD is not.
    if (row.byName && fromMemory.result != kResultSuccess) continue;
    ASSERT_EQ(fromMemory.result, kResultSuccess);
    EXPECT_EQ(fromMemory.pixels, dib.pixels);
  }
}

// Coders that the security policy denies: the pixel cache, which reads the
// file beside it, and video, which goes to ffmpeg.
const char* const kRefused[] = {"refused-MPC.mpc", "refused-VIDEO.mpg"};

TEST_F(FormatsTest, DeniedFormatsGiveAResultCode) {
  for (const char* file : kRefused) {
    SCOPED_TRACE(file);
    std::string path = FormatFixture(file);
    EXPECT_EQ(IsSupportedByBuffer(module, path), 0);
    Dib dib = DecodeFile(module, path);
    EXPECT_NE(dib.result, kResultSuccess);
    EXPECT_NE(DecodeMemory(module, ReadBytes(path)).result, kResultSuccess);
  }
}

// The readers that ImageMagick 7's signature table reaches and 6's did not
// (VIPS, QOI, FARBFELD, FTXT, the camera raws among them), and every reader
// behind them, on the fuzzers' seeds and on every input that once broke a
// reader: each decodes or gives a result code, and the process lives on.
TEST_F(FormatsTest, FuzzSeedsAndRegressionInputsDecodeOrFail) {
  int inputs = 0;
  for (const char* folder : {"seeds/get_picture", "regressions/get_picture"}) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(VELMORA_FUZZ_INPUTS) + "/" + folder)) {
      if (entry.path().filename().string()[0] == '.') continue;
      SCOPED_TRACE(entry.path().string());
      Dib dib = DecodeMemory(module, ReadBytes(entry.path().string()));
      if (dib.result == kResultSuccess) EXPECT_FALSE(dib.pixels.empty());
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 0);
}

const FormatRow kNewSignatures[] = {{"signature-vips.vips", 0}, {"signature-farbfeld.ff", 0}};

TEST_F(FormatsTest, FormatsKnownBySignatureInSevenRead) {
  for (const FormatRow& row : kNewSignatures) {
    SCOPED_TRACE(row.file);
    std::string path = FormatFixture(row.file);
    EXPECT_EQ(IsSupportedByBuffer(module, path), 1);
    Dib dib = DecodeMemory(module, ReadBytes(path));
    ASSERT_EQ(dib.result, kResultSuccess);
    Reference native = NativeReading(row.file);
    EXPECT_EQ(dib.layout.width, native.width);
    EXPECT_EQ(DibToRgba(dib), native.rgba);
  }
}

// Whatever a decode ends in, no temporary file of the library survives it:
// not those of the readers that go through a file (JNG, CALS),
// nor a large picture's pixel cache on disk, after a success or after a
// read that fails once the cache is made. (Windows removes no file that is
// still open, so a reader that forgets to close one leaves it behind.) The
// library takes its temporary folder from MAGICK_TEMPORARY_PATH at each use.
TEST_F(FormatsTest, NoTemporaryFileSurvivesTheCall) {
  std::string folder = ScratchFolder();
  ASSERT_EQ(_putenv(("MAGICK_TEMPORARY_PATH=" + folder).c_str()), 0);
  std::vector<std::string> pictures;
  for (const FormatRow& row : kReadable) pictures.push_back(FormatFixture(row.file));
  for (const char* file : kRefused) pictures.push_back(FormatFixture(file));
  pictures.push_back(FormatFixture("photo-60mp.jpg"));
  pictures.push_back(FormatFixture("truncated-60mp.png"));
  for (const char* inputs : {"seeds/get_picture", "regressions/get_picture"}) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(VELMORA_FUZZ_INPUTS) + "/" + inputs)) {
      if (entry.path().filename().string()[0] != '.') pictures.push_back(entry.path().string());
    }
  }
  for (const std::string& path : pictures) {
    SCOPED_TRACE(path);
    DecodeFile(module, path);
    DecodeMemory(module, ReadBytes(path));
    IsSupportedByBuffer(module, path);
  }
  _putenv("MAGICK_TEMPORARY_PATH=");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().string());
  EXPECT_TRUE(left.empty()) << left.size() << " files left, the first " << left.front();
}

}  // namespace
