// The extension filter on any filter and any name. The input is the filter,
// a zero byte, then the name; without a zero byte the whole input is the
// filter and the name is empty. Every text sits in a block that ends at its
// terminator, so ASan reports any read past it.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "config/extension_filter.h"

namespace {

char* ExactText(const uint8_t* bytes, size_t length) {
  char* text = static_cast<char*>(malloc(length + 1));
  if (text == nullptr) abort();
  if (length != 0) memcpy(text, bytes, length);
  text[length] = 0;
  return text;
}

// Each byte as one unit: Latin-1, which the wide form must treat exactly as
// the ANSI form treats the byte.
WCHAR* WidenedName(const char* name, size_t length) {
  WCHAR* wide = static_cast<WCHAR*>(malloc((length + 1) * sizeof(WCHAR)));
  if (wide == nullptr) abort();
  for (size_t i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(name[i]);
  wide[length] = 0;
  return wide;
}

// Pairs of bytes as little-endian units, up to the first zero unit, so that
// units above U+00FF reach the comparison.
WCHAR* PairedName(const uint8_t* bytes, size_t length) {
  size_t units = 0;
  while (units < length / 2 && (bytes[2 * units] | bytes[2 * units + 1]) != 0) ++units;
  WCHAR* wide = static_cast<WCHAR*>(malloc((units + 1) * sizeof(WCHAR)));
  if (wide == nullptr) abort();
  for (size_t i = 0; i < units; ++i) {
    wide[i] = static_cast<WCHAR>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  wide[units] = 0;
  return wide;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* split = static_cast<const uint8_t*>(memchr(data, 0, size));
  size_t filterLength = split != nullptr ? static_cast<size_t>(split - data) : size;
  const uint8_t* rest = split != nullptr ? split + 1 : data + size;
  size_t restLength = static_cast<size_t>(data + size - rest);
  const uint8_t* nameEnd = static_cast<const uint8_t*>(memchr(rest, 0, restLength));
  size_t nameLength = nameEnd != nullptr ? static_cast<size_t>(nameEnd - rest) : restLength;

  char* filter = ExactText(data, filterLength);
  char* name = ExactText(rest, nameLength);
  WCHAR* widened = WidenedName(name, nameLength);
  WCHAR* paired = PairedName(rest, restLength);

  bool ansi = MatchExtensionFilter(filter, name);
  if (MatchExtensionFilter(filter, widened) != ansi) abort();
  MatchExtensionFilter(filter, paired);

  free(paired);
  free(widened);
  free(name);
  free(filter);
  return 0;
}
