// GetPluginInfo and GetPluginInfoW: the four slots, cut to the host's buffer,
// and nothing written past it.
#include <string.h>

#include "support/test_host.h"

namespace {

// Queries the slots in a private copy of the module, with velmora.cfg beside it in a scratch
// folder. The helpers place the host's buffer between guard elements and return the text up to its
// terminator, with the reported length handed back separately. The module keeps the filter that it
// loaded first, so tests rewrite the file between queries and tell from slot 2's text which call
// loaded it. The order of writes and queries therefore matters.
class PluginInfoTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    folder = ScratchFolder();
    LoadModuleAt(CopyModuleNamed(folder, "velmora"));
    config = folder + "/velmora.cfg";
  }
  // The ANSI answer in a buffer with guard bytes around it.
  std::string Ansi(int32_t index, int32_t length, int32_t* result) {
    // Eight guards stand on each side: length 5 gives 21 elements, the host's at 8 to 12 and
    // guards at 0 to 7 and 13 to 20. A length below 1 leaves 16 guards and no room for the host.
    std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 16, '#');
    *result = module.getPluginInfo(index, buffer.data() + 8, length);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], '#') << "written before the buffer";
    for (size_t i = 8 + (length > 0 ? length : 0); i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], '#') << "written past the buffer";
    }
    // No terminator is written for such a length, so reading a C string here would run through the
    // guards and off the end.
    if (length < 1) return std::string(buffer.data() + 8, buffer.data() + 8);
    return std::string(buffer.data() + 8);
  }
  std::basic_string<WCHAR> WideAnswer(int32_t index, int32_t length, int32_t* result) {
    std::vector<WCHAR> buffer(static_cast<size_t>(length > 0 ? length : 0) + 16, '#');
    *result = module.getPluginInfoW(index, buffer.data() + 8, length);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], '#') << "written before the buffer";
    for (size_t i = 8 + (length > 0 ? length : 0); i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], '#') << "written past the buffer";
    }
    if (length < 1) return std::basic_string<WCHAR>();
    return std::basic_string<WCHAR>(buffer.data() + 8);
  }
  std::string folder;
  std::string config;
};

struct InfoRow {
  int32_t index;
  int32_t length;
  std::string text;
};

TEST_F(PluginInfoTest, SlotsCutToTheBuffer) {
  const std::string name = "ImageMagick DLL Plug-in Version 1.0 2026 velmora";
  // The length includes the terminator: slot 0 gives "00IN" in 5 but "00I" in 4, and the 48-byte
  // name needs 49. With no configuration file written, slot 2 answers "*.*"; an index outside 0 to
  // 3 gives empty text and 0.
  const InfoRow rows[] = {
      {0, 5, "00IN"}, {0, 4, "00I"}, {0, 1, ""}, {0, 1000, "00IN"},
      {1, 80, name}, {1, 49, name}, {1, 48, name.substr(0, 47)},
      {2, 80, "*.*"}, {3, 80, "ImageMagick"}, {3, 3, "Im"},
      {4, 80, ""}, {5, 80, ""}, {-1, 80, ""}, {0x7FFFFFFF, 80, ""},
  };
  for (const InfoRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.index) + " in " + std::to_string(row.length));
    int32_t result = -2;
    EXPECT_EQ(Ansi(row.index, row.length, &result), row.text);
    EXPECT_EQ(result, static_cast<int32_t>(row.text.size()));
    std::basic_string<WCHAR> wide = WideAnswer(row.index, row.length, &result);
    EXPECT_EQ(wide, Wide(row.text));
    EXPECT_EQ(result, static_cast<int32_t>(row.text.size()));
  }
  // The module's name is 48 bytes, so the rows above cut it at its end.
  int32_t result = 0;
  EXPECT_EQ(Ansi(1, 1000, &result).size(), 48u);
  EXPECT_EQ(result, 48);
}

TEST_F(PluginInfoTest, BufferBelowOneIsLeftAloneAndLoadsNothing) {
  // Had a call in the loop loaded this text, the last query would still answer "*.first".
  WriteText(config, "filter=*.first\r\n");
  for (int32_t length : {0, -1, -100}) {
    int32_t result = -2;
    Ansi(2, length, &result);
    EXPECT_EQ(result, 0);
    WideAnswer(2, length, &result);
    EXPECT_EQ(result, 0);
  }
  WriteText(config, "filter=*.second\r\n");
  int32_t result;
  EXPECT_EQ(Ansi(2, 80, &result), "*.second");
}

TEST_F(PluginInfoTest, OnlySlotTwoLoadsTheConfiguration) {
  WriteText(config, "filter=*.first\r\n");
  int32_t result;
  // Slot 2 is left out, and the "*.second" expected below shows that none of these loaded
  // "*.first".
  for (int32_t index : {0, 1, 3, 4, 5, -1}) {
    Ansi(index, 80, &result);
    WideAnswer(index, 80, &result);
  }
  WriteText(config, "filter=*.second\r\n");
  // A buffer of one still loads it.
  EXPECT_EQ(Ansi(2, 1, &result), "");
  WriteText(config, "filter=*.third\r\n");
  EXPECT_EQ(Ansi(2, 80, &result), "*.second");
}

TEST_F(PluginInfoTest, WideQueryReadsAtMost79Bytes) {
  // The loop stops at exactly 120 characters, longer than both the 79 and the 99 expected below.
  // The running size in each entry makes the entries differ.
  std::string filter;
  while (filter.size() < 120) filter += "*.ext" + std::to_string(filter.size()) + ";";
  WriteText(config, "filter=" + filter + "\r\n");
  int32_t result;
  EXPECT_EQ(Ansi(2, 200, &result), filter);
  EXPECT_EQ(Ansi(2, 100, &result), filter.substr(0, 99));
  EXPECT_EQ(WideAnswer(2, 200, &result), Wide(filter.substr(0, 79)));
  EXPECT_EQ(result, 79);
  // Too long for the host's buffer: cut, terminated in its last unit.
  EXPECT_EQ(WideAnswer(2, 10, &result), Wide(filter.substr(0, 9)));
  EXPECT_EQ(result, 9);
}

TEST_F(PluginInfoTest, LastWideUnitIsAlwaysZero) {
  std::vector<WCHAR> buffer(1000, '#');
  // The text fills units 0 to 3 and its terminator unit 4. Unit 999 held '#', so its zero is a
  // separate write by the call.
  EXPECT_EQ(module.getPluginInfoW(0, buffer.data(), 1000), 4);
  EXPECT_EQ(buffer[4], 0);
  EXPECT_EQ(buffer[999], 0);
}

TEST_F(PluginInfoTest, AnsiCountsBytesWideCountsUnits) {
  // "\xC3\xA9" is "é" in UTF-8, the native ANSI code page: 2 bytes, 1 unit.
  // Code page 1252 reads the same bytes as two characters (the Wine run has
  // its own single-byte case).
  WriteText(config, "filter=*.caf\xC3\xA9\r\n");
  int32_t ansiLength, wideLength;
  EXPECT_EQ(Ansi(2, 80, &ansiLength), "*.caf\xC3\xA9");
  // Five ASCII bytes and the two of the last letter.
  EXPECT_EQ(ansiLength, 7);
  std::basic_string<WCHAR> wide = WideAnswer(2, 80, &wideLength);
  EXPECT_EQ(wide, Wide("*.caf\xC3\xA9"));
  EXPECT_EQ(wideLength, static_cast<int32_t>(wide.size()));
#if !defined(_WIN32)
  // Five ASCII units and one for the accented letter, which holds only where the bytes are read as
  // UTF-8.
  EXPECT_EQ(wideLength, 6);
#endif
}

}  // namespace
