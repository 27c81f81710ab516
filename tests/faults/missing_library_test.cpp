// Where no image library can be loaded, or the one found lacks a wand
// function: the plug-in still loads and answers its information query, refuses
// every file, gives the result of a library that makes no wand, and tries no
// further load; a later load of the plug-in tries again.
#include <algorithm>
#include <filesystem>

#include "faults/boundary.h"
#include "support/test_host.h"

namespace {

class MissingLibraryTest : public ModuleTest {
 protected:
  void TearDown() override {
    ModuleTest::TearDown();
    ResetBoundary();
  }
  // Loads the plug-in afresh with the fault armed, so that its first call
  // meets it.
  void ReloadWith(void (*arm)()) {
    UnloadPluginModule(&module);
    ResetBoundary();
    arm();
    Reload();
  }
  ResultCode Decode(const void* source, LONG_PTR length, uint32_t flags) {
    header = HostValue();
    bits = HostValue();
    progressReports.clear();
    return module.getPicture(source, length, flags, &header, &bits, RecordProgress, 7);
  }
  HLOCAL header = nullptr;
  HLOCAL bits = nullptr;
};

// By full path beside the plug-in, then by the standard search.
const int kLoadsTried = 2;

struct MissingRow {
  const char* what;
  void (*arm)();
};

TEST_F(MissingLibraryTest, PluginLoadsRefusesEveryFileAndTriesNoFurtherLoad) {
  const MissingRow rows[] = {
      {"no library anywhere", [] { FailEveryCall(kLoadLibrary); }},
      {"the library lacks a wand function", [] { HideFunction("MagickGetImageBlob"); }},
      {"the library lacks its start", [] { HideFunction("MagickWandGenesis"); }},
  };
  std::string picture = CorpusPath("pngsuite/png/basn2c08.png");
  std::vector<unsigned char> bytes = ReadBytes(picture);
  std::vector<unsigned char> header2048 = bytes;
  header2048.resize(2048);
  UINT_PTR headerAddress = reinterpret_cast<UINT_PTR>(header2048.data());
  for (const MissingRow& row : rows) {
    SCOPED_TRACE(row.what);
    ReloadWith(row.arm);

    char text[80];
    EXPECT_EQ(module.getPluginInfo(0, text, sizeof text), 4);
    EXPECT_STREQ(text, "00IN");
    module.getPluginInfo(2, text, sizeof text);
    EXPECT_STREQ(text, "*.*");
    module.getPluginInfo(3, text, sizeof text);
    EXPECT_STREQ(text, "ImageMagick");
    EXPECT_EQ(Calls(kLoadLibrary), 0) << "the information query loads no library";

    EXPECT_EQ(module.isSupported(nullptr, headerAddress), 0);
    EXPECT_EQ(Calls(kLoadLibrary), kLoadsTried);
    EXPECT_EQ(module.isSupportedW(nullptr, headerAddress), 0);
    UINT_PTR handle = OpenHandle(picture);
    EXPECT_EQ(module.isSupported("picture.png", handle), 0);
    CloseOpenHandle(handle);

    // The result of a library that makes no wand, after both reports; the
    // host's variables are not written.
    EXPECT_EQ(Decode(bytes.data(), static_cast<LONG_PTR>(bytes.size()), kInputMemory), kResultInternalError);
    EXPECT_EQ(progressReports.size(), 2u);
    EXPECT_EQ(header, HostValue());
    EXPECT_EQ(bits, HostValue());
    EXPECT_EQ(Decode(picture.c_str(), 0, kInputFile), kResultInternalError);
    EXPECT_EQ(header, HostValue());
    EXPECT_EQ(bits, HostValue());

    EXPECT_EQ(Calls(kLoadLibrary), kLoadsTried) << "a failed load is not tried again";
    EXPECT_EQ(Calls(kWandGenesis), 0);
    EXPECT_EQ(Calls(kNewWand), 0);
    UnloadPluginModule(&module);
    EXPECT_EQ(Calls(kWandTerminus), 0);
    for (Resource resource : {kFileHandle, kHeapBlock, kLocalBlock, kWand, kBlob}) {
      EXPECT_TRUE(Held(resource).empty()) << "resource " << resource;
    }
    EXPECT_EQ(StrayReleases(), std::vector<std::string>());

    // The next load of the plug-in, with the library whole, decodes.
    ResetBoundary();
    Reload();
    Dib dib = DecodeMemory(module, bytes);
    EXPECT_EQ(dib.result, kResultSuccess);
    EXPECT_EQ(Calls(kWandGenesis), 1);
  }
}

TEST_F(MissingLibraryTest, LooksBesideItselfFirstThenByTheStandardSearch) {
  ReloadWith([] { FailEveryCall(kLoadLibrary); });
  std::vector<unsigned char> header2048 = ReadBytes(CorpusPath("pngsuite/png/basn2c08.png"));
  header2048.resize(2048);
  EXPECT_EQ(module.isSupported(nullptr, reinterpret_cast<UINT_PTR>(header2048.data())), 0);
  std::string folder = std::filesystem::canonical(ModulePath()).parent_path().string();
  std::replace(folder.begin(), folder.end(), '/', '\\');
  // Beside itself under the library's file name, then by the name as built
  // in (a bare name, or the full path of our own build).
  std::string fileName = std::filesystem::path(VELMORA_WAND_LIBRARY).filename().string();
  std::vector<std::string> expected = {folder + "\\" + fileName, VELMORA_WAND_LIBRARY};
  EXPECT_EQ(LoadedNames(), expected);
}

}  // namespace
