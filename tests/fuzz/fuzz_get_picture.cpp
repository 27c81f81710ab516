// GetPicture on the input as a memory image, as a host passes a file it has
// read itself.
#include <stdint.h>
#include <stdlib.h>

#include "fuzz_support.h"

namespace {

int progressCalls = 0;
bool progressInOrder = true;

int32_t WINAPI Progress(int32_t done, int32_t total, LONG_PTR userData) {
  if (userData != 42 || total != 100 || done != (progressCalls == 0 ? 0 : 100)) {
    progressInOrder = false;
  }
  ++progressCalls;
  return 0;
}

ResultCode Decode(const void* data, size_t size) {
  HLOCAL header = nullptr;
  HLOCAL pixels = nullptr;
  progressCalls = 0;
  progressInOrder = true;
  ResultCode result = GetPicture(data, static_cast<LONG_PTR>(size), kInputMemory, &header, &pixels,
                                 Progress, 42);
  if (progressCalls != 2 || !progressInOrder) fuzz::Fail("progress not reported as 0 then 100");
  switch (result) {
    case kResultSuccess:
      if (header == nullptr || pixels == nullptr) fuzz::Fail("success without both blocks");
      free(header);
      free(pixels);
      break;
    case kResultBrokenData:
    case kResultFileReadError:
    case kResultInternalError:
      break;
    default:
      fuzz::Fail("a result a memory image can't give");
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The library starts inside velmora's first call, with velmora's policy.
  std::vector<unsigned char> picture = fuzz::TinyBmp();
  if (Decode(picture.data(), picture.size()) != kResultSuccess) {
    fuzz::Fail("the tiny picture did not decode");
  }
  fuzz::LowerLibraryLimits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Report("fuzz_get_picture", Decode(data, size), size);
  return 0;
}
