// Strict UTF-8 and UTF-16, one code point at a time, for the POSIX layer's
// paths and code page and for the host tool. Pure code: no system, no state.
//
// What is not well-formed becomes U+FFFD: in UTF-8 a byte that begins no
// sequence, a sequence cut short (the lead and the continuation bytes before
// the cut), an overlong form, a surrogate and anything above U+10FFFF; in
// UTF-16 a surrogate that is not half of a pair.
#pragma once

#include <stddef.h>
#include <stdint.h>

const char32_t kReplacementCharacter = 0xFFFD;

// Decodes the sequence at bytes[0..available), available > 0; answers how
// many bytes it took.
inline size_t DecodeUtf8(const unsigned char* bytes, size_t available, char32_t* code) {
  unsigned char lead = bytes[0];
  size_t length;
  char32_t minimum;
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
    *code = kReplacementCharacter;
    return 1;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= available || (bytes[i] & 0xC0) != 0x80) {
      *code = kReplacementCharacter;
      return i;
    }
    *code = (*code << 6) | (bytes[i] & 0x3F);
  }
  if (*code < minimum || *code > 0x10FFFF || (*code >= 0xD800 && *code < 0xE000)) {
    *code = kReplacementCharacter;
  }
  return length;
}

// Decodes the unit first, with next the unit after it (0 where there is
// none); answers how many units it took, 1 or 2.
inline size_t DecodeUtf16(uint16_t first, uint16_t next, char32_t* code) {
  if (first >= 0xD800 && first < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
    *code = 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (next - 0xDC00);
    return 2;
  }
  *code = first >= 0xD800 && first < 0xE000 ? kReplacementCharacter : first;
  return 1;
}

// Writes a code point of at most U+10FFFF, no surrogate, as 1 to 4 bytes;
// answers how many.
inline size_t EncodeUtf8(char32_t code, char bytes[4]) {
  if (code < 0x80) {
    bytes[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (code >> 6));
    bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (code >> 12));
    bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (code >> 18));
  bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

// Writes the same as one or two UTF-16 units; answers how many.
inline size_t EncodeUtf16(char32_t code, uint16_t units[2]) {
  if (code < 0x10000) {
    units[0] = static_cast<uint16_t>(code);
    return 1;
  }
  units[0] = static_cast<uint16_t>(0xD800 + ((code - 0x10000) >> 10));
  units[1] = static_cast<uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
  return 2;
}
