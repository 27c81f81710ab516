// MultiByteToWideChar for the one code page of POSIX systems: CP_ACP is UTF-8.
#include "platform/posix/win32_services.h"
#include "platform/utf_text.h"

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
    char32_t code;
    position += DecodeUtf8(bytes + position, available - position, &code);
    uint16_t units[2];
    size_t count = EncodeUtf16(code, units);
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
