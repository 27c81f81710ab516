// The cut of the library's BMP blob into the host's two blocks. The input is
// the blob: this program's BlobFromInput stands in for the library's
// MagickGetImageBlob (velmora's objects are linked into the program, so it
// sets their wand table's entry) while a tiny valid palette picture, which
// goes through the library's BMP writer, is read as usual.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzz_support.h"
#include "image/image_library.h"
#include "image/wand_library.h"

namespace {

const uint8_t* blobData = nullptr;
size_t blobSize = 0;
size_t blobCalls = 0;

std::vector<unsigned char> picture;

uint32_t Read32(const uint8_t* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

uint32_t Offset(const uint8_t* bytes) { return Read32(bytes + 10); }

// What the host must get of a cuttable blob: its header bytes, and its
// bytes from the pixel offset on, no more than the rows take where an
// uncompressed header says how many that is (a colour profile may follow
// them); 32-bit bit fields with alpha behind a V4 or V5 header come under
// their first 40 bytes made a BI_RGB header.
struct Expected {
  std::vector<unsigned char> header;
  size_t pixelSize;
};

Expected ExpectedBlocks(const uint8_t* blob, size_t size) {
  size_t offset = Offset(blob);
  Expected expected{std::vector<unsigned char>(blob + 14, blob + offset), size - offset};
  const std::vector<unsigned char>& info = expected.header;
  if (info.size() < 40) return expected;
  uint32_t compression = Read32(&info[16]);
  unsigned bits = info[14] | (info[15] << 8);
  if (compression == 0 || compression == 3) {
    int32_t height = static_cast<int32_t>(Read32(&info[8]));
    uint64_t rows = height < 0 ? 0u - static_cast<uint32_t>(height) : static_cast<uint32_t>(height);
    uint64_t stride = (static_cast<uint64_t>(Read32(&info[4])) * bits + 31) / 32 * 4;
    if (rows != 0 && stride <= expected.pixelSize / rows) expected.pixelSize = static_cast<size_t>(stride * rows);
  }
  if (info.size() >= 56 && Read32(&info[0]) >= 56 && bits == 32 && compression == 3 &&
      Read32(&info[40]) == 0x00FF0000 && Read32(&info[44]) == 0x0000FF00 && Read32(&info[48]) == 0x000000FF &&
      Read32(&info[52]) == 0xFF000000) {
    expected.header.resize(40);
    expected.header[0] = 40, expected.header[1] = expected.header[2] = expected.header[3] = 0;
    expected.header[16] = expected.header[17] = expected.header[18] = expected.header[19] = 0;
  }
  return expected;
}

// GetPicture on the tiny picture with the current blob; checks the blocks
// against the blob, gives them back, and returns the result.
ResultCode CutOnce() {
  HLOCAL header = nullptr;
  HLOCAL pixels = nullptr;
  size_t callsBefore = blobCalls;
  ResultCode result = GetPicture(picture.data(), static_cast<LONG_PTR>(picture.size()), kInputMemory,
                                 &header, &pixels, nullptr, 0);
  if (blobCalls != callsBefore + 1) fuzz::Fail("velmora did not call the stand-in MagickGetImageBlob");

  bool cuttable = blobData != nullptr && blobSize >= 14 && Offset(blobData) >= 14 &&
                  Offset(blobData) <= blobSize;
  if (cuttable) {
    if (result != kResultSuccess) fuzz::Fail("a cuttable blob was refused");
    size_t offset = Offset(blobData);
    Expected expected = ExpectedBlocks(blobData, blobSize);
    // The blocks must hold exactly these bytes; ASan reports a shorter block.
    if (!expected.header.empty() && memcmp(header, expected.header.data(), expected.header.size()) != 0) {
      fuzz::Fail("header block differs");
    }
    if (memcmp(pixels, blobData + offset, expected.pixelSize) != 0) fuzz::Fail("pixel block differs");
    free(header);
    free(pixels);
  } else if (result != kResultBrokenData) {
    fuzz::Fail("a blob that can't be cut did not give broken data");
  }
  return result;
}

}  // namespace

// The blob as the library would hand it out: its own allocation, of exactly
// the input's size, which velmora gives back with MagickRelinquishMemory.
static unsigned char* BlobFromInput(MagickWand*, size_t* length) {
  ++blobCalls;
  *length = 0;
  if (blobData == nullptr || blobSize == 0) return nullptr;
  unsigned char* copy = static_cast<unsigned char*>(AcquireMagickMemory(blobSize));
  if (copy == nullptr) return nullptr;
  memcpy(copy, blobData, blobSize);
  *length = blobSize;
  return copy;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  picture = fuzz::TinyPaletteBmp();
  EnsureImageLibrary();
  wandLibrary.MagickGetImageBlob = BlobFromInput;
  // The tiny BMP is its own blob.
  blobData = picture.data();
  blobSize = picture.size();
  if (CutOnce() != kResultSuccess) fuzz::Fail("the tiny picture did not decode");
  fuzz::LowerLibraryLimits();
  fprintf(stderr, "fuzz_bmp_cut: velmora calls the stand-in MagickGetImageBlob\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  blobData = data;
  blobSize = size;
  fuzz::Report("fuzz_bmp_cut", CutOnce(), size);
  blobData = nullptr;
  blobSize = 0;
  return 0;
}
