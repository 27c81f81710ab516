// MatchExtensionFilter in both forms. Every text lives in a heap block that
// ends at its terminator, so the sanitised build catches any read past it.
#include <string.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "config/extension_filter.h"

namespace {

std::unique_ptr<char[]> ExactText(const std::string& text) {
  std::unique_ptr<char[]> block(new char[text.size() + 1]);
  memcpy(block.get(), text.c_str(), text.size() + 1);
  return block;
}

std::unique_ptr<WCHAR[]> ExactWideText(const std::u16string& text) {
  std::unique_ptr<WCHAR[]> block(new WCHAR[text.size() + 1]);
  for (size_t i = 0; i <= text.size(); ++i) block[i] = static_cast<WCHAR>(text.c_str()[i]);
  return block;
}

// The same name in both forms: its bytes, read as Latin-1 for the wide one.
std::u16string Latin1(const std::string& text) {
  std::u16string wide;
  for (unsigned char c : text) wide += static_cast<char16_t>(c);
  return wide;
}

bool MatchesAnsi(const std::string& filter, const std::string& name) {
  auto filterText = ExactText(filter);
  auto nameText = ExactText(name);
  return MatchExtensionFilter(filterText.get(), nameText.get());
}

bool MatchesWide(const std::string& filter, const std::u16string& name) {
  auto filterText = ExactText(filter);
  auto nameText = ExactWideText(name);
  return MatchExtensionFilter(filterText.get(), nameText.get());
}

struct FilterRow {
  const char* filter;
  const char* name;
  bool passes;
};

TEST(ExtensionFilterTest, BothFormsFollowTheRules) {
  const FilterRow rows[] = {
      {"*.jpg;*.png", "a.JPG", true},
      {"*.jpg;*.png", "b.PNG", true},
      {"*.jpg;*.png", "a.jpeg", false},
      {"*.jpg;*.png", "a.jp", false},
      {"*.jpg;*.png", "a.png.bak", false},
      {"*.jpg;*.png", "C:\\my.dir\\photo", false},
      {"*.jpg;*.png", "photo", true},
      {"*.*", "x.anything", true},
      {"*.jpg;*.*", "a.zzz", true},
      {"*.jp*", "a.jpg", false},
      {"*.tar.gz", "a.tar.gz", true},
      {"*.tar.gz", "a.tar", false},
      {"*.tar.gz", "a.gz", true},
      {"jpg;*.png", "a.jpg", false},
      {"abc.jpg", "x.JPG", true},
      {"*.jpg;*.", "a.", true},
      {"*.jpg;*.", "a.b", false},
      {"*.jpg", "a.jpg.", false},
      {"*.jpg", ".jpg", true},
      {"*.jpg ;*.png", "a.jpg", false},
      {"*.jpg; *.png", "a.png", true},
      {"*.jpg;*.png", "a.png ", false},
      {"*.jpg;x", "a.jpg;x", false},
      {"*.j[g", "a.j{g", true},
      {"", "a.jpg", false},
      {"", "photo", true},
      // Blanks after the last pattern belong to it.
      {"*.jpg;*.png  ", "a.jpg", true},
      {"*.jpg;*.png  ", "a.png", false},
      {"*.jpg;*.png  ", "a.png  ", true},
      // A value that ran on over a line feed: its later lines are list text.
      {"*.jpg\nname=x.png", "a.png", true},
      {"*.jpg\nname=x.png\nmore", "a.png", false},
      {"*.jpg\n", "a.jpg", false},
      // Digits and punctuation pair with control characters.
      {"*.1", "a.\x11", true},
      {"*.@", "a.`", true},
  };
  for (const FilterRow& row : rows) {
    SCOPED_TRACE(std::string("\"") + row.filter + "\" with \"" + row.name + "\"");
    EXPECT_EQ(MatchesAnsi(row.filter, row.name), row.passes);
    EXPECT_EQ(MatchesWide(row.filter, Latin1(row.name)), row.passes);
  }
}

TEST(ExtensionFilterTest, WideFormReadsTheFilterAsLatin1) {
  const std::string filter = "*.\xE9";
  EXPECT_TRUE(MatchesWide(filter, u"a.\u00E9"));
  EXPECT_TRUE(MatchesWide(filter, u"a.\u00C9"));
  EXPECT_FALSE(MatchesWide(filter, u"a.\u0449"));
  EXPECT_FALSE(MatchesWide(filter, u"a.\u01E9"));
  EXPECT_TRUE(MatchesAnsi(filter, "a.\xE9"));
  EXPECT_TRUE(MatchesAnsi(filter, "a.\xC9"));
}

TEST(ExtensionFilterTest, DoubleByteCharactersMatchOnlyByteForByte) {
  // U+5199 in UTF-8; the ANSI form compares its bytes, the wide form never
  // matches the same character.
  const std::string filter = "*.\xE5\x86\x99";
  EXPECT_TRUE(MatchesAnsi(filter, "photo.\xE5\x86\x99"));
  EXPECT_FALSE(MatchesWide(filter, u"photo.\u5199"));
}

}  // namespace
