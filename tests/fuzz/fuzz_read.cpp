// GetPicture on the input as a memory image, with the library's reader fixed
// to one family's format (VELMORA_READ_FORMAT, set per target): the wand
// table's read and ping are stand-ins that set the format on the wand before
// calling the library's, as velmora does for a format its file's extension
// picks. A mutation that breaks the signature still reaches that reader, and
// the rest of velmora's path (the policy, the limits, the first image, the
// sRGB conversion, the BMP blob and its cut) runs as for any picture.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "image/security_policy.h"
#include "image/format_signature.h"
#include "image/wand_library.h"

#ifndef VELMORA_READ_FORMAT
#error "VELMORA_READ_FORMAT names the library's format of the target's family"
#endif

namespace {

const char kFormat[] = VELMORA_READ_FORMAT;

MagickBooleanType (*libraryRead)(MagickWand*, const void*, const size_t);
MagickBooleanType (*libraryPing)(MagickWand*, const void*, const size_t);

// Lanes: the read's exception, the ping's, and velmora's result.
const size_t kBuckets = 512;
__attribute__((section("__libfuzzer_extra_counters"))) uint8_t textCounters[kBuckets * 3];

void CountException(MagickWand* wand, size_t lane) {
  ExceptionType severity = UndefinedException;
  char* reason = MagickGetException(wand, &severity);
  char text[32];
  snprintf(text, sizeof text, "%d:", static_cast<int>(severity));
  std::string counted = std::string(text) + (reason != nullptr ? reason : "");
  fuzz::CountText(textCounters, kBuckets, counted.c_str(), lane);
  static const bool verbose = getenv("VELMORA_FUZZ_VERBOSE") != nullptr;
  if (verbose && severity != UndefinedException) {
    fprintf(stderr, "%s %s: %d %s\n", kFormat, lane == 0 ? "read" : "ping", static_cast<int>(severity),
            reason != nullptr ? reason : "");
  }
  if (reason != nullptr) MagickRelinquishMemory(reason);
}

void FixFormat(MagickWand* wand) {
  if (wandLibrary.MagickSetFormat(wand, kFormat) == MagickFalse) fuzz::Fail("the format can't be set");
}

MagickBooleanType ReadAsFamily(MagickWand* wand, const void* data, const size_t size) {
  FixFormat(wand);
  MagickBooleanType read = libraryRead(wand, data, size);
  CountException(wand, 0);
  return read;
}

MagickBooleanType PingAsFamily(MagickWand* wand, const void* data, const size_t size) {
  FixFormat(wand);
  MagickBooleanType pinged = libraryPing(wand, data, size);
  CountException(wand, 1);
  return pinged;
}

ResultCode Decode(const uint8_t* data, size_t size) {
  HLOCAL header = nullptr;
  HLOCAL pixels = nullptr;
  ResultCode result =
      GetPicture(data, static_cast<LONG_PTR>(size), kInputMemory, &header, &pixels, nullptr, 0);
  fuzz::CheckPictureResult(result, header, pixels);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The library starts inside velmora's first call, with velmora's policy,
  // and fills the wand table; the stand-ins go in after it.
  std::vector<unsigned char> picture = fuzz::TinyBmp();
  if (Decode(picture.data(), picture.size()) != kResultSuccess) fuzz::Fail("the tiny picture did not decode");
  if (!FormatIsDecodable(kFormat)) {
    fprintf(stderr, "this build of the library does not decode %s, or the policy denies it\n", kFormat);
    fuzz::Fail("the family's reader is not there");
  }
  libraryRead = wandLibrary.MagickReadImageBlob;
  libraryPing = wandLibrary.MagickPingImageBlob;
  wandLibrary.MagickReadImageBlob = ReadAsFamily;
  wandLibrary.MagickPingImageBlob = PingAsFamily;
  fuzz::LowerLibraryLimits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResultCode result = Decode(data, size);
  char text[16];
  snprintf(text, sizeof text, "%d", static_cast<int>(result));
  fuzz::CountText(textCounters, kBuckets, text, 2);
  fuzz::Report(kFormat, result, size);
  return 0;
}
