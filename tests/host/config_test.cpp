// velmora.cfg: where it is looked for, how its value is read, and that it is
// read once. Each test copies the module into a folder of its own, with its
// own per-user folder ("%APPDATA%\QUINDA").
#include <filesystem>

#include "support/test_host.h"

namespace {

// Each test puts a config file where the module may look, then reads back the filter it answers
// with. The module loads its config on the first query that finds a file, so files are written
// before Filter() and a changed one needs Reload(). The per-user file is tried first, then the one
// beside the module, and "*.*" is the answer when neither gives a value.
class ConfigTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    folder = ScratchFolder();
    appData = folder + "/appdata";
    SetEnvironment("APPDATA", appData);
    LoadModuleAt(CopyModuleNamed(folder + "/plugins", "velmora"));
  }
  // The string is built from the returned length, not up to a terminator, so an empty value comes
  // back as "" and stays distinct from the default "*.*".
  std::string Filter() {
    char text[1024];
    int32_t length = module.getPluginInfo(2, text, sizeof text);
    return std::string(text, static_cast<size_t>(length));
  }
  std::string BesideModule() { return folder + "/plugins/velmora.cfg"; }
  // Creates the QUINDA folder as a side effect, but not the file; a test that never calls this
  // runs without that folder.
  std::string PerUser() {
    std::filesystem::create_directories(appData + "/QUINDA");
    return appData + "/QUINDA/velmora.cfg";
  }
  std::string folder;
  std::string appData;
};

struct ContentRow {
  const char* what;
  std::string content;
  std::string filter;
};

TEST_F(ConfigTest, ValueIsReadAsWritten) {
  using namespace std::string_literals;
  // The value runs from the first "=", past any spaces, to a CR, a zero byte or the end; what
  // stands before "=" is not checked. The s suffix keeps the zero bytes in the literals, and the
  // split after \xBF and \xFE stops the hex escape from swallowing the "f".
  const ContentRow rows[] = {
      {"blanks after =, CR LF", "filter=  *.jpg;*.png\r\n", "*.jpg;*.png"},
      {"end of file", "filter=*.jpg", "*.jpg"},
      {"trailing blanks kept", "filter=*.jpg  \r\n", "*.jpg  "},
      {"LF is part of the value", "filter=*.jpg\nnext=*.png\n", "*.jpg\nnext=*.png\n"},
      {"first = wins", "; note = x\r\nfilter=*.png\r\n", "x"},
      {"second = is part of the value", "a=b=c\r\n", "b=c"},
      {"empty value", "=\r\n", ""},
      {"tab is no blank", "filter=\t*.jpg\r\n", "\t*.jpg"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" "filter=*.gif\r\n", "*.gif"},
      {"no =", "filter *.jpg\r\n", "*.*"},
      {"empty file", "", "*.*"},
      {"UTF-16 file", "\xFF\xFE" "f\0=\0*\0.\0j\0p\0g\0"s, "*.*"},
      {"zero byte before =", "fil\0ter=*.jpg"s, "*.*"},
  };
  for (const ContentRow& row : rows) {
    SCOPED_TRACE(row.what);
    // Without a fresh load, every row after the first would still see the first row's value.
    Reload();
    WriteText(BesideModule(), row.content);
    EXPECT_EQ(Filter(), row.filter);
  }
}

TEST_F(ConfigTest, NoFileIsLookedForAgainUntilOneIsFound) {
  EXPECT_EQ(Filter(), "*.*");
  EXPECT_EQ(Filter(), "*.*");
  WriteText(BesideModule(), "filter=*.bmp\r\n");
  EXPECT_EQ(Filter(), "*.bmp");
}

// A file without a value counts as loaded too, so its default sticks.
TEST_F(ConfigTest, LoadedFileIsNeverReadAgain) {
  WriteText(BesideModule(), "no value here");
  EXPECT_EQ(Filter(), "*.*");
  WriteText(BesideModule(), "filter=*.png\r\n");
  EXPECT_EQ(Filter(), "*.*");

  Reload();
  EXPECT_EQ(Filter(), "*.png");
  WriteText(BesideModule(), "filter=*.tif\r\n");
  EXPECT_EQ(Filter(), "*.png");
  // Even the per-user file, which would win on a fresh load, changes nothing now.
  std::filesystem::remove(BesideModule());
  WriteText(PerUser(), "filter=*.gif\r\n");
  EXPECT_EQ(Filter(), "*.png");
}

TEST_F(ConfigTest, PerUserFileWinsOverTheOneBesideTheModule) {
  WriteText(BesideModule(), "filter=*.beside\r\n");
  WriteText(PerUser(), "filter=*.user\r\n");
  EXPECT_EQ(Filter(), "*.user");
}

TEST_F(ConfigTest, PerUserFolderWithoutTheFileFallsBackToTheModuleFolder) {
  std::filesystem::create_directories(appData + "/QUINDA");
  WriteText(appData + "/QUINDA/other.cfg", "filter=*.other\r\n");
  WriteText(BesideModule(), "filter=*.beside\r\n");
  EXPECT_EQ(Filter(), "*.beside");
}

// The folder's mere presence settles the choice, so the file beside the module is not tried.
TEST_F(ConfigTest, FolderWhereThePerUserFileWouldBeLoadsNothing) {
  std::filesystem::create_directories(PerUser());
  WriteText(BesideModule(), "filter=*.beside\r\n");
  EXPECT_EQ(Filter(), "*.*");
  EXPECT_EQ(Filter(), "*.*");
}

TEST_F(ConfigTest, ModuleUnderAnotherNameLooksForItsOwnName) {
  LoadModuleAt(CopyModuleNamed(folder + "/plugins", "viewer"));
  WriteText(BesideModule(), "filter=*.velmora\r\n");
  WriteText(folder + "/plugins/viewer.cfg", "filter=*.viewer\r\n");
  EXPECT_EQ(Filter(), "*.viewer");
}

// The local module is a path that hides the fixture's member; Filter() still queries the member.
TEST_F(ConfigTest, OnlyDotInAFolderNameCutsThere) {
  // plugins.d/velmora: the last "." is the folder's, so the file is
  // plugins.cfg beside that folder, and the per-user one QUINDA/plugins.cfg.
  std::string module = CopyModule(folder + "/plugins.d", "velmora");
  LoadModuleAt(module);
  WriteText(folder + "/plugins.cfg", "filter=*.cut\r\n");
  EXPECT_EQ(Filter(), "*.cut");
  Reload();
  WriteText(PerUser().substr(0, PerUser().rfind('/')) + "/plugins.cfg", "filter=*.percut\r\n");
  EXPECT_EQ(Filter(), "*.percut");
}

TEST_F(ConfigTest, ModulePathWithoutAnyDotTakesCfgAtItsEnd) {
  // Our choice: the file is the module's whole name with ".cfg" added.
  std::string plain = std::filesystem::temp_directory_path().string() + "/velmora-nodot-" +
                      std::to_string(reinterpret_cast<uintptr_t>(this) & 0xFFFFFF);
  // A dot anywhere in the temporary path would become the cutting point and defeat the test.
  ASSERT_EQ(plain.find('.'), std::string::npos);
  std::filesystem::remove_all(plain);
  LoadModuleAt(CopyModule(plain, "plugin"));
  WriteText(plain + "/plugin.cfg", "filter=*.nodot\r\n");
  EXPECT_EQ(Filter(), "*.nodot");
  // Unloaded first, since Windows won't delete a module file that is still loaded.
  UnloadPluginModule(&module);
  std::filesystem::remove_all(plain);
}

TEST_F(ConfigTest, PerUserPathTooLongForTheBufferIsDropped) {
  // The additions, with "/QUINDA/velmora.cfg", make the path 260 characters longer than appData.
  std::string longAppData = appData + "/" + std::string(240, 'a');
  std::filesystem::create_directories(longAppData + "/QUINDA");
  WriteText(longAppData + "/QUINDA/velmora.cfg", "filter=*.user\r\n");
  SetEnvironment("APPDATA", longAppData);
  WriteText(BesideModule(), "filter=*.beside\r\n");
  EXPECT_EQ(Filter(), "*.beside");
}

// A plain LoadLibrary loads no module from a path this long.
#if !defined(_WIN32)
TEST_F(ConfigTest, ModulePathFillingItsBufferLooksForNoFile) {
  // Grows by 51 characters a step, so 60 would end at 315, while each folder name stays short
  // enough to create.
  std::string deep = folder;
  while (deep.size() < 300) deep += "/" + std::string(50, 'd');
  LoadModuleAt(CopyModuleNamed(deep, "velmora"));
  WriteText(deep + "/velmora.cfg", "filter=*.deep\r\n");
  EXPECT_EQ(Filter(), "*.*");
}
#endif

TEST_F(ConfigTest, FileTooLargeToHoldIsUnreadableAndLookedForAgain) {
  // Our choice: size + 256 must fit in 32 bits, or the file counts as absent.
  std::filesystem::path big = BesideModule();
  WriteText(big.string(), "filter=*.big\r\n");
  // 4294967040 + 256 is exactly 2^32, the first size whose sum no longer fits.
  std::filesystem::resize_file(big, 4294967040ull);
  EXPECT_EQ(Filter(), "*.*");
  // The first 14 bytes are the whole original line with its CR LF, so shrinking restores it.
  std::filesystem::resize_file(big, 14);
  EXPECT_EQ(Filter(), "*.big");
}

}  // namespace
