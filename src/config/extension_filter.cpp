#include "config/extension_filter.h"

namespace {

// The filter's bytes against the name's bytes, bit 5 ignored.
bool SameCharacter(unsigned char filter, char name) {
  return ((filter ^ static_cast<unsigned char>(name)) & 0xDF) == 0;
}

// The filter's bytes read as Latin-1 against UTF-16 units, bit 5 ignored: a
// unit above U+00FF matches no byte.
bool SameCharacter(unsigned char filter, WCHAR name) {
  return (filter & 0x00DF) == (static_cast<unsigned>(name) & 0xFFDF);
}

template <typename Character>
bool Match(const char* filter, const Character* fileName) {
  const Character* extension = nullptr;
  for (const Character* c = fileName; *c != 0; ++c) {
    if (*c == '.') extension = c + 1;
  }
  if (extension == nullptr) return true;  // a name without "." always passes

  const unsigned char* search = reinterpret_cast<const unsigned char*>(filter);
  for (;;) {
    while (*search != 0 && *search != '.') ++search;
    if (*search == 0) return false;
    const unsigned char* pattern = search + 1;
    if (*pattern == '*') return true;
    const Character* name = extension;
    for (;;) {
      if (*pattern == ';' || *pattern == 0) {
        if (*name == 0) return true;
        break;
      }
      if (*name == 0 || !SameCharacter(*pattern, *name)) break;
      ++pattern;
      ++name;
    }
    // The next search begins at the character where this comparison stopped,
    // so a "." there begins the next pattern.
    search = pattern;
  }
}

}  // namespace

bool MatchExtensionFilter(const char* filter, const char* fileName) {
  return Match(filter, fileName);
}

bool MatchExtensionFilter(const char* filter, const WCHAR* fileName) {
  return Match(filter, fileName);
}
