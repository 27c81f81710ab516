// GetPicture on the input as a memory image, as a host passes a file it has
// read itself.
#include <stdint.h>
#include <stdlib.h>

#include "fuzz_support.h"

namespace {

// libFuzzer sees velmora's edges, not the library's, so it would shrink the
// corpus to the few inputs that differ inside velmora. These counters add a
// feature for each format that an input's first bytes name, with the result
// it gave, so an input of every format stays in the corpus.
__attribute__((section("__libfuzzer_extra_counters"))) uint8_t formatCounters[256 * 4];

void CountFormat(const uint8_t* data, size_t size, ResultCode result) {
  ExceptionInfo* exception = AcquireExceptionInfo();
  const MagicInfo* magic = GetMagicInfo(data, size, exception);
  const char* name = magic != nullptr ? GetMagicName(magic) : nullptr;
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char* c = name != nullptr ? name : ""; *c != 0; ++c) {
    hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
  }
  size_t outcome = result == kResultSuccess ? 0 : result == kResultBrokenData ? 1
                   : result == kResultFileReadError ? 2 : 3;
  uint8_t& counter = formatCounters[(hash % 256) * 4 + outcome];
  if (counter != 255) ++counter;
  DestroyExceptionInfo(exception);
}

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
  ResultCode result = Decode(data, size);
  CountFormat(data, size, result);
  fuzz::Report("fuzz_get_picture", result, size);
  return 0;
}
