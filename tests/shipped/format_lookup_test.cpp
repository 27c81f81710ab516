// Bytes that the library reads as a format it is told ("TGA:" with no file
// name after it) are no file of the working directory: the library must not
// ask the file system about that name, which on Windows under Wine costs a
// scan of the whole folder for every lookup. This program stands in front of
// the C library's path queries and counts those of such names.
#include <dlfcn.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "support/test_host.h"

namespace {

std::atomic<int> formatNameLookups{0};

// A name whose first ":" ends it: a format and no file.
void Count(const char* path) {
  const char* colon = path != nullptr ? strchr(path, ':') : nullptr;
  if (colon != nullptr && colon != path && colon[1] == 0) formatNameLookups++;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int stat(const char* __restrict path, struct stat* __restrict attributes) noexcept {
  Count(path);
  return Next<int (*)(const char*, struct stat*)>("stat")(path, attributes);
}

int stat64(const char* __restrict path, struct stat64* __restrict attributes) noexcept {
  Count(path);
  return Next<int (*)(const char*, struct stat64*)>("stat64")(path, attributes);
}

int lstat(const char* __restrict path, struct stat* __restrict attributes) noexcept {
  Count(path);
  return Next<int (*)(const char*, struct stat*)>("lstat")(path, attributes);
}

int access(const char* path, int mode) noexcept {
  Count(path);
  return Next<int (*)(const char*, int)>("access")(path, mode);
}

}  // extern "C"

namespace {

class FormatLookupTest : public ModuleTest {};

TEST_F(FormatLookupTest, BytesReadAsAFormatAreNoFileOfTheWorkingDirectory) {
  std::vector<unsigned char> tga = ReadBytes(FixturePath("picture.tga"));
  std::vector<unsigned char> header = tga;
  header.resize(2048);
  std::vector<unsigned char> text(2048, 'x');
  formatNameLookups = 0;
  // The probe's pings, one by the name's format and one of unknown bytes,
  // and the reads of a file by name and of a memory image.
  EXPECT_EQ(module.isSupported("picture.tga", reinterpret_cast<UINT_PTR>(header.data())), 1);
  EXPECT_EQ(module.isSupported("notes.txt", reinterpret_cast<UINT_PTR>(text.data())), 0);
  EXPECT_EQ(DecodeFile(module, FixturePath("picture.tga")).result, kResultSuccess);
  EXPECT_EQ(DecodeMemory(module, ReadBytes(FixturePath("picture.png"))).result, kResultSuccess);
  EXPECT_EQ(formatNameLookups, 0);
}

}  // namespace
