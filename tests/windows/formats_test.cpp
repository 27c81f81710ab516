// The formats that a viewer's users bring beyond the PNG suite: phone photos
// (HEIC, AVIF), TIFFs compressed with LZMA, Zstandard, WebP or Deflate, BZip
// MIFF and a camera's DNG go through the Windows module as the native library
// reads them; what the Windows library leaves out or the security policy
// denies gives a result code.
#include <stdlib.h>

#include <algorithm>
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
// the fixtures were made.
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
};

// Lossless 8-bit pictures come back exactly; lossy ones and those with more
// than 8 bits a sample may differ by one step of rounding (other compiler,
// another path to 8 bits).
const FormatRow kReadable[] = {
    {"heic-8bit.heic", 1},      {"heic-10bit.heic", 1},   {"heic-alpha.heic", 1},
    {"avif-8bit.avif", 1},      {"avif-alpha.avif", 1},   {"tiff-lzma.tif", 0},
    {"tiff-zstd.tif", 0},       {"tiff-zstd-16bit.tif", 1}, {"tiff-webp.tif", 1},
    {"tiff-zip.tif", 0},        {"miff-bzip.miff", 0},    {"camera.dng", 1},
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
    EXPECT_EQ(IsSupportedByBuffer(module, path), 1);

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
    ASSERT_EQ(fromMemory.result, kResultSuccess);
    EXPECT_EQ(fromMemory.pixels, dib.pixels);
  }
}

// PixarLog is left out of the Windows library's TIFF (its decoder has an
// unfixed heap overflow); the others are coders that the security policy
// denies for their unfixed faults.
const char* const kRefused[] = {
    "refused-pixarlog.tif", "refused-PCD.pcd", "refused-PICT.pict", "refused-PDB.pdb",
    "refused-CALS.cals",    "refused-MNG.mng", "refused-JNG.jng",   "refused-MPC.mpc",
    "refused-TIFF64.tiff64",
};

TEST_F(FormatsTest, LeftOutAndDeniedFormatsGiveAResultCode) {
  for (const char* file : kRefused) {
    SCOPED_TRACE(file);
    std::string path = FormatFixture(file);
    // A PixarLog TIFF is still a TIFF by its signature.
    if (std::string(file) != "refused-pixarlog.tif") EXPECT_EQ(IsSupportedByBuffer(module, path), 0);
    Dib dib = DecodeFile(module, path);
    EXPECT_NE(dib.result, kResultSuccess);
    EXPECT_NE(DecodeMemory(module, ReadBytes(path)).result, kResultSuccess);
  }
}

}  // namespace
