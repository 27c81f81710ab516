// The wand DLL beside the plug-in names itself ImageMagick 7 at the release
// of the Debian revision that the build took, and the depth it was built at.
#include <windows.h>

#include <string>

#include "support/test_host.h"

namespace {

TEST(LibraryVersionTest, DllReportsTheReleaseAndDepthItWasBuiltFrom) {
  if (std::string(VELMORA_LIBRARY_RELEASE).empty()) GTEST_SKIP() << "a library not built by our scripts";
  std::string module = ModulePath();
  std::string folder = module.substr(0, module.find_last_of("/\\") + 1);
  HMODULE wand = LoadLibraryExA((folder + VELMORA_WAND_LIBRARY).c_str(), nullptr,
                                LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(wand, nullptr);
  auto getVersion = reinterpret_cast<const char* (*)(size_t*)>(
      reinterpret_cast<void*>(GetProcAddress(wand, "MagickGetVersion")));
  ASSERT_NE(getVersion, nullptr);
  size_t number = 0;
  std::string version = getVersion(&number);
  // "ImageMagick 7.1.1-43 Q16 x86 ...": the release, then the depth.
  EXPECT_EQ(version.rfind("ImageMagick " VELMORA_LIBRARY_RELEASE " Q" VELMORA_QUANTUM_DEPTH " ", 0), 0u)
      << version;
  EXPECT_EQ(number >> 8, 7u) << version;
}

}  // namespace
