// MultiByteToWideChar for the one code page of POSIX systems: CP_ACP is UTF-8.
#include "platform/posix/win32_services.h"

namespace {

const uint32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[0..available); answers its length in
// bytes and stores the code point, or the replacement for a malformed one.
size_t DecodeUtf8(const unsigned char* text, size_t available, uint32_t* code) {
  unsigned char lead = text[0];
  size_t length;
  uint32_t minimum;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    length = 2, minimum = 0x80, *code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3, minimum = 0x800, *code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4, minimum = 0x10000, *code = lead & 0x07;
  } else {
    *code = kReplacement;
    return 1;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= available || (text[i] & 0xC0) != 0x80) {
      *code = kReplacement;
      return i;
    }
    *code = (*code << 6) | (text[i] & 0x3F);
  }
  if (*code < minimum || *code > 0x10FFFF || (*code >= 0xD800 && *code < 0xE000)) {
    *code = kReplacement;
  }
  return length;
}

}  // namespace

// Like Windows: a textLength of -1 takes the text with its terminator; a
// wideLength of 0 asks for the room needed; when the room is too small, what
// fits is written and the answer is 0.
extern "C" int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int textLength,
                                   LPWSTR wideText, int wideLength) {
  if (codePage != CP_ACP || text == nullptr || textLength == 0 || textLength < -1 ||
      wideLength < 0 || (wideLength > 0 && wideText == nullptr)) {
    return 0;
  }
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t available = 0;
  if (textLength == -1) {
    while (bytes[available] != 0) ++available;
    ++available;
  } else {
    available = static_cast<size_t>(textLength);
  }
  size_t written = 0;
  size_t position = 0;
  while (position < available) {
    uint32_t code;
    position += DecodeUtf8(bytes + position, available - position, &code);
    WCHAR units[2];
    size_t count = 1;
    if (code >= 0x10000) {
      units[0] = static_cast<WCHAR>(0xD800 + ((code - 0x10000) >> 10));
      units[1] = static_cast<WCHAR>(0xDC00 + ((code - 0x10000) & 0x3FF));
      count = 2;
    } else {
      units[0] = static_cast<WCHAR>(code);
    }
    for (size_t i = 0; i < count; ++i) {
      if (wideLength > 0) {
        if (written >= static_cast<size_t>(wideLength)) return 0;
        wideText[written] = units[i];
      }
      ++written;
    }
  }
  return static_cast<int>(written);
}
