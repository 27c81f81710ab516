// The one UTF-8 and UTF-16 converter: well-formed text round-trips, and
// every malformed form becomes U+FFFD, taking the bytes the rule names.
#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/utf_text.h"

namespace {

// Each step moves on by the count the decoder returns, so that count must be at least 1 for the
// loop to advance and no more than what is left for it to end exactly at the end of the text.
std::u32string DecodeAllUtf8(const std::string& text) {
  std::u32string codes;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    char32_t code;
    size_t taken = DecodeUtf8(bytes + i, text.size() - i, &code);
    EXPECT_GE(taken, 1u);
    EXPECT_LE(taken, text.size() - i);
    codes += code;
    i += taken;
  }
  return codes;
}

// A last unit has no successor, so 0 stands in for it. As 0 is no low surrogate, a high surrogate
// at the end decodes as a lone one.
std::u32string DecodeAllUtf16(const std::vector<uint16_t>& units) {
  std::u32string codes;
  for (size_t i = 0; i < units.size();) {
    char32_t code;
    i += DecodeUtf16(units[i], i + 1 < units.size() ? units[i + 1] : 0, &code);
    codes += code;
  }
  return codes;
}

struct Utf8Case {
  const char* what;
  std::string bytes;
  std::u32string codes;
};

// The number of R in a row fixes how many bytes each error takes. E0 80 AF gives one R, so all
// three bytes go at once; C0 AF gives two, one per byte. In E4 B8 7A the error takes two bytes and
// leaves the z to be decoded by itself.
TEST(UtfTextTest, Utf8DecodesStrictly) {
  const char32_t R = kReplacementCharacter;
  const Utf8Case cases[] = {
      {"ASCII", "a.png", U"a.png"},
      {"two bytes", "\xC3\xA9", U"\u00E9"},
      {"three bytes", "\xE4\xB8\xAD", U"\u4E2D"},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"the highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"overlong two-byte slash", "\xC0\xAF", {R, R}},
      {"overlong three-byte slash", "\xE0\x80\xAF", {R}},
      {"overlong four-byte form", "\xF0\x80\x80\xAF", {R}},
      {"encoded high surrogate", "\xED\xA0\x80", {R}},
      {"encoded low surrogate", "\xED\xBF\xBF", {R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R}},
      {"lead byte F5", "\xF5\x80\x80\x80", {R, R, R, R}},
      {"lone continuation byte", "a\x80z", {U'a', R, U'z'}},
      {"cut short before the end", "\xE4\xB8", {R}},
      {"cut short by an ASCII byte", "\xE4\xB8z", {R, U'z'}},
  };
  for (const Utf8Case& row : cases) {
    EXPECT_EQ(DecodeAllUtf8(row.bytes), row.codes) << row.what;
  }
}

struct Utf16Case {
  const char* what;
  std::vector<uint16_t> units;
  std::u32string codes;
};

// A surrogate without its partner takes one unit only: D83D 0061 gives R and then the a, which
// must not be swallowed as the second half of a pair.
TEST(UtfTextTest, Utf16DecodesPairsAndRefusesLoneSurrogates) {
  const char32_t R = kReplacementCharacter;
  const Utf16Case cases[] = {
      {"BMP", {0x0061, 0x00E9, 0x4E2D}, U"a\u00E9\u4E2D"},
      {"a pair", {0xD83D, 0xDE00}, U"\U0001F600"},
      {"lone high surrogate at the end", {0x0061, 0xD83D}, {U'a', R}},
      {"lone high surrogate before a letter", {0xD83D, 0x0061}, {R, U'a'}},
      {"lone low surrogate", {0xDE00, 0x0061}, {R, U'a'}},
      {"pair in the wrong order", {0xDE00, 0xD83D}, {R, R}},
  };
  for (const Utf16Case& row : cases) {
    EXPECT_EQ(DecodeAllUtf16(row.units), row.codes) << row.what;
  }
}

TEST(UtfTextTest, EveryScalarValueRoundTripsThroughBothForms) {
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    // Surrogates are no scalar values and decode to U+FFFD, so they can't round-trip.
    if (code >= 0xD800 && code < 0xE000) continue;
    char bytes[4];
    size_t length = EncodeUtf8(code, bytes);
    char32_t back = 0;
    ASSERT_EQ(DecodeUtf8(reinterpret_cast<const unsigned char*>(bytes), length, &back), length);
    ASSERT_EQ(back, code);
    uint16_t units[2];
    size_t count = EncodeUtf16(code, units);
    // U+FFFF is the last code that fits one unit; U+10000 needs D800 DC00.
    ASSERT_EQ(count, code < 0x10000 ? 1u : 2u);
    ASSERT_EQ(DecodeUtf16(units[0], count == 2 ? units[1] : 0, &back), count);
    ASSERT_EQ(back, code);
  }
}

}  // namespace
