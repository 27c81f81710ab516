#include "support/bare_library.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#include <gtest/gtest.h>
#include <string.h>

namespace {

typedef void* (*NewWand)();
typedef void* (*DestroyWand)(void*);
typedef unsigned (*ReadBlob)(void*, const void*, size_t);
typedef void (*ResetIterator)(void*);
typedef unsigned (*SetFormat)(void*, const char*);
typedef unsigned char* (*GetBlob)(void*, size_t*);
typedef void* (*Relinquish)(void*);

// The library that the module loaded, found by its file name.
void* LibraryFunction(const char* name) {
#if defined(_WIN32)
  HMODULE wand = GetModuleHandleA(VELMORA_WAND_LIBRARY);
  return wand != nullptr ? reinterpret_cast<void*>(GetProcAddress(wand, name)) : nullptr;
#else
  void* wand = dlopen(VELMORA_WAND_LIBRARY, RTLD_LAZY | RTLD_NOLOAD);
  void* function = wand != nullptr ? dlsym(wand, name) : nullptr;
  if (wand != nullptr) dlclose(wand);
  return function;
#endif
}

}  // namespace

std::vector<unsigned char> LibraryBmp(const PluginModule&, const std::vector<unsigned char>& bytes) {
  auto newWand = reinterpret_cast<NewWand>(LibraryFunction("NewMagickWand"));
  auto destroyWand = reinterpret_cast<DestroyWand>(LibraryFunction("DestroyMagickWand"));
  auto readBlob = reinterpret_cast<ReadBlob>(LibraryFunction("MagickReadImageBlob"));
  auto resetIterator = reinterpret_cast<ResetIterator>(LibraryFunction("MagickResetIterator"));
  auto setFormat = reinterpret_cast<SetFormat>(LibraryFunction("MagickSetFormat"));
  auto getBlob = reinterpret_cast<GetBlob>(LibraryFunction("MagickGetImageBlob"));
  auto relinquish = reinterpret_cast<Relinquish>(LibraryFunction("MagickRelinquishMemory"));
  std::vector<unsigned char> bmp;
  if (!newWand || !destroyWand || !readBlob || !resetIterator || !setFormat || !getBlob || !relinquish) {
    return bmp;
  }
  void* wand = newWand();
  if (readBlob(wand, bytes.data(), bytes.size())) {
    resetIterator(wand);
    size_t length = 0;
    unsigned char* blob = setFormat(wand, "BMP") ? getBlob(wand, &length) : nullptr;
    if (blob != nullptr) {
      bmp.assign(blob, blob + length);
      relinquish(blob);
    }
  }
  destroyWand(wand);
  return bmp;
}

LibraryBlocks LibraryCut(const PluginModule& module, const std::vector<unsigned char>& bytes) {
  std::vector<unsigned char> bmp = LibraryBmp(module, bytes);
  LibraryBlocks blocks;
  if (bmp.size() <= 54) {
    ADD_FAILURE() << "the library wrote no BMP (" << bmp.size() << " bytes)";
    return blocks;
  }
  size_t offset = bmp[10] | (bmp[11] << 8) | (bmp[12] << 16) | (static_cast<size_t>(bmp[13]) << 24);
  if (offset < 14 || offset > bmp.size()) {
    ADD_FAILURE() << "the library's BMP has its pixels at " << offset << " of " << bmp.size() << " bytes";
    return blocks;
  }
  blocks.header.assign(bmp.begin() + 14, bmp.begin() + offset);
  blocks.pixels.assign(bmp.begin() + offset, bmp.end());
  return blocks;
}
