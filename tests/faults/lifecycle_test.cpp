// Loading starts nothing; unloading shuts the library down exactly when it
// was started, once, and an exit with the module loaded leaves it alone. The module's platform layer names a library by any
// handle it hands out.
#include <unistd.h>

#include <filesystem>

#include "faults/boundary.h"
#include "support/test_host.h"

namespace {

// Loads and unloads the plug-in within each test, so that the counts read after UnloadPluginModule
// take in the unloading too. SetUp clears the counts before the load, and no reset follows, so
// they cover the module's whole life. The last test instead looks up the module's own exported
// platform functions and checks the file name they give for its handles.
class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetBoundary(); }
  void Load() {
    std::string error;
    ASSERT_TRUE(LoadPluginModule(ModulePath(), &module, &error)) << error;
  }
  PluginModule module;
};

TEST_F(LifecycleTest, LoadAndUnloadWithoutCallsStartNothing) {
  Load();
  UnloadPluginModule(&module);
  EXPECT_EQ(Calls(kWandGenesis), 0);
  EXPECT_EQ(Calls(kWandTerminus), 0);
  EXPECT_EQ(Calls(kHeapFree), 0);
}

TEST_F(LifecycleTest, LibraryStartedOnceAndShutDownOnce) {
  Load();
  std::vector<unsigned char> bytes = ReadBytes(CorpusPath("pngsuite/png/basn2c08.png"));
  for (int i = 0; i < 3; ++i) {
    Dib dib = DecodeMemory(module, bytes);
    EXPECT_EQ(dib.result, kResultSuccess);
  }
  EXPECT_EQ(Calls(kWandGenesis), 1);
  // Still 0 after three decodes: the library stays started between them, and only the unload shuts
  // it down.
  EXPECT_EQ(Calls(kWandTerminus), 0);
  UnloadPluginModule(&module);
  EXPECT_EQ(Calls(kWandTerminus), 1);
}

// A process that exits with the module loaded leaves the library alone (the
// libraries it uses may have torn themselves down already); an unload, as
// above, shuts it down.
TEST_F(LifecycleTest, ExitWithTheModuleLoadedLeavesTheLibraryAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<unsigned char> bytes = ReadBytes(CorpusPath("pngsuite/png/basn2c08.png"));
  EXPECT_EXIT(
      {
        Load();
        if (DecodeMemory(module, bytes).result != kResultSuccess) _exit(1);
        ExitOnTerminus(3);
        exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LifecycleTest, FixedRepliesStartNothing) {
  Load();
  PictureInfo info;
  EXPECT_EQ(module.getPictureInfo(nullptr, 0, 2, &info), kResultNotProvided);
  EXPECT_EQ(module.getPreview(nullptr, 0, 0, nullptr, nullptr, nullptr, 0), kResultNotProvided);
  char text[80];
  for (int slot : {0, 1, 3}) module.getPluginInfo(slot, text, sizeof text);
  UnloadPluginModule(&module);
  EXPECT_EQ(Calls(kWandGenesis), 0);
  EXPECT_EQ(Calls(kWandTerminus), 0);
  EXPECT_EQ(Calls(kCreateFile), 0);
}

TEST_F(LifecycleTest, ModuleFileNameServesEveryHandleTheLayerHandsOut) {
  Load();
  auto getModuleHandle = reinterpret_cast<HMODULE (*)(LPCWSTR)>(FindExport(module, "GetModuleHandleW"));
  auto getModuleHandleEx =
      reinterpret_cast<BOOL (*)(DWORD, LPCWSTR, HMODULE*)>(FindExport(module, "GetModuleHandleExW"));
  auto getModuleFileName =
      reinterpret_cast<DWORD (*)(HMODULE, LPWSTR, DWORD)>(FindExport(module, "GetModuleFileNameW"));
  ASSERT_NE(getModuleHandle, nullptr);
  ASSERT_NE(getModuleHandleEx, nullptr);
  ASSERT_NE(getModuleFileName, nullptr);

  std::string path = std::filesystem::canonical(ModulePath()).string();
  // The layer gives names with backslashes, so /a/b.so is expected as \a\b.so.
  for (char& c : path) c = c == '/' ? '\\' : c;
  HMODULE byName = getModuleHandle(Wide(ModulePath()).c_str());
  HMODULE byAddress = nullptr;
  // With the from-address flag the string parameter carries an address inside the module, here
  // that of one of its functions. The other flag leaves the reference count alone, so there is
  // nothing to release.
  ASSERT_TRUE(getModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(getModuleFileName), &byAddress));
  // The two handles need not be equal, but both must lead to the same full path.
  for (HMODULE handle : {byName, byAddress}) {
    ASSERT_NE(handle, nullptr);
    WCHAR name[4096];
    DWORD length = getModuleFileName(handle, name, 4096);
    EXPECT_EQ(std::basic_string<WCHAR>(name, length), Wide(path));
  }
  // No handle, no module: the program has no name here.
  WCHAR name[16];
  EXPECT_EQ(getModuleFileName(nullptr, name, 16), 0u);
  UnloadPluginModule(&module);
}

}  // namespace
