// The configuration text as LoadConfig holds it: the file's bytes and the
// zero tail, cut in place; then the value (or the default) as the filter.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "config/config_file.h"
#include "config/extension_filter.h"
#include "platform/whole_file.h"

namespace {

const char* const kNames[] = {"picture.jpg", "PICTURE.PNG", "no extension", "archive.tar.gz",
                              ".hidden",     "trailing.",   "a.b.c.webp",   "dir.d\\file"};

const WCHAR kWidePicture[] = {'p', 'i', 'c', '.', 'J', 'p', 'G', 0};
const WCHAR kWideLatin[] = {'b', 'i', 'l', 'd', '.', 0x00E9, 'p', 'g', 0};
const WCHAR kWideBeyondLatin[] = {'x', '.', 0x0150, 0x4E2D, 0};
const WCHAR kWideNoDot[] = {'n', 'o', 'n', 'e', 0};
const WCHAR* const kWideNames[] = {kWidePicture, kWideLatin, kWideBeyondLatin, kWideNoDot};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the file's size and the tail, so ASan sees any read past it.
  char* text = static_cast<char*>(malloc(size + kZeroTailBytes));
  if (text == nullptr) return 0;
  if (size != 0) memcpy(text, data, size);
  memset(text + size, 0, kZeroTailBytes);

  const char* value = CutFilterValue(text);
  const char* filter = value != nullptr ? value : "*.*";
  if (value != nullptr && (value < text || value >= text + size + kZeroTailBytes)) abort();
  for (const char* name : kNames) {
    // An ASCII name gives the same answer in both forms.
    WCHAR wide[32];
    size_t i = 0;
    for (; name[i] != 0; ++i) wide[i] = static_cast<unsigned char>(name[i]);
    wide[i] = 0;
    if (MatchExtensionFilter(filter, name) != MatchExtensionFilter(filter, wide)) abort();
  }
  for (const WCHAR* name : kWideNames) MatchExtensionFilter(filter, name);
  free(text);
  return 0;
}
