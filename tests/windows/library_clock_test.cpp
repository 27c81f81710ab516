// The wand DLL's clock, which stamps every image and blob it makes, reads
// the system's clock by itself (the C library's time() also asks for the
// time zone, which under Wine costs more than the rest of a probe): it must
// still count the seconds since 1970 as time() does.
#include <windows.h>

#include <stdlib.h>
#include <time.h>

#include <string>

#include "support/test_host.h"

namespace {

TEST(LibraryClockTest, MagickTimeCountsTheSecondsAsTheCLibraryDoes) {
  // A fixed time for reproducible files replaces the clock.
  if (getenv("SOURCE_DATE_EPOCH") != nullptr) GTEST_SKIP() << "SOURCE_DATE_EPOCH is set";
  std::string module = ModulePath();
  std::string folder = module.substr(0, module.find_last_of("/\\") + 1);
  HMODULE wand = LoadLibraryExA((folder + VELMORA_WAND_LIBRARY).c_str(), nullptr,
                                LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(wand, nullptr);
  auto getMagickTime =
      reinterpret_cast<time_t (*)(void)>(reinterpret_cast<void*>(GetProcAddress(wand, "GetMagickTime")));
  ASSERT_NE(getMagickTime, nullptr);
  time_t before = time(nullptr);
  time_t magick = getMagickTime();
  time_t after = time(nullptr);
  EXPECT_GE(magick, before - 1);
  EXPECT_LE(magick, after + 1);
}

}  // namespace
