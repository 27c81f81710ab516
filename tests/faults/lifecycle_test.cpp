// Loading starts nothing; unloading shuts the library down exactly when it
// was started, once.
#include "faults/boundary.h"
#include "support/test_host.h"

namespace {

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
  EXPECT_EQ(Calls(kWandTerminus), 0);
  UnloadPluginModule(&module);
  EXPECT_EQ(Calls(kWandTerminus), 1);
}

TEST_F(LifecycleTest, FixedRepliesStartNothing) {
  Load();
  PictureInfo info;
  EXPECT_EQ(module.getPictureInfo(nullptr, 0, 1, &info), kResultSuccess);
  EXPECT_EQ(module.getPreview(nullptr, 0, 0, nullptr, nullptr, nullptr, 0), kResultNotProvided);
  char text[80];
  for (int slot : {0, 1, 3}) module.getPluginInfo(slot, text, sizeof text);
  UnloadPluginModule(&module);
  EXPECT_EQ(Calls(kWandGenesis), 0);
  EXPECT_EQ(Calls(kWandTerminus), 0);
  EXPECT_EQ(Calls(kCreateFile), 0);
}

}  // namespace
