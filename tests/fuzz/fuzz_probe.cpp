// IsSupported on the input as the first 2048 bytes of a file, as a host
// hands them over: read into a buffer of that size, zero where the file is
// shorter, so that a read past the buffer is caught. No name is passed: the
// ping and the signature table alone answer.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz_support.h"

namespace {

const size_t kProbeLength = 2048;

// Lanes: the format the bytes' signature names, for a "no" and a "yes".
const size_t kBuckets = 256;
__attribute__((section("__libfuzzer_extra_counters"))) uint8_t formatCounters[kBuckets * 2];

void CountFormat(const unsigned char* header, int32_t answer) {
  ExceptionInfo* exception = AcquireExceptionInfo();
  const MagicInfo* magic = GetMagicInfo(header, kProbeLength, exception);
  fuzz::CountText(formatCounters, kBuckets, magic != nullptr ? GetMagicName(magic) : "", answer);
  DestroyExceptionInfo(exception);
}

int32_t Probe(const uint8_t* data, size_t size) {
  unsigned char* header = static_cast<unsigned char*>(malloc(kProbeLength));
  if (header == nullptr) fuzz::Fail("no buffer");
  memset(header, 0, kProbeLength);
  memcpy(header, data, size < kProbeLength ? size : kProbeLength);
  int32_t answer = IsSupported(nullptr, reinterpret_cast<UINT_PTR>(header));
  if (answer != 0 && answer != 1) fuzz::Fail("an answer neither 0 nor 1");
  CountFormat(header, answer);
  free(header);
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The library starts inside velmora's first call, with velmora's policy.
  std::vector<unsigned char> picture = fuzz::TinyBmp();
  if (Probe(picture.data(), picture.size()) != 1) fuzz::Fail("the tiny picture was not accepted");
  fuzz::LowerLibraryLimits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t answer = Probe(data, size);
  fuzz::Report("fuzz_probe", answer == 1 ? kResultSuccess : kResultNotProvided, size);
  return 0;
}
