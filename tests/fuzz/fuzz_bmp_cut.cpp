// The cut of the library's BMP blob into the host's two blocks. The input is
// the blob: this program's BlobFromInput stands in for the library's
// MagickGetImageBlob (velmora's objects are linked into the program, so it
// sets their wand table's entry) while a tiny valid picture is read as usual.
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

uint32_t Offset(const uint8_t* bytes) {
  return bytes[10] | (bytes[11] << 8) | (bytes[12] << 16) | (static_cast<uint32_t>(bytes[13]) << 24);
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
    // The blocks must hold exactly these bytes; ASan reports a shorter block.
    if (memcmp(header, blobData + 14, offset - 14) != 0) fuzz::Fail("header block differs");
    if (memcmp(pixels, blobData + offset, blobSize - offset) != 0) fuzz::Fail("pixel block differs");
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
  picture = fuzz::TinyBmp();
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
