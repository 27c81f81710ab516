#include "support/bare_library.h"

#if defined(_WIN32)
#  include <windows.h>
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

void* LibraryFunction(const PluginModule& module, const char* name) {
#if defined(_WIN32)
  HMODULE wand = GetModuleHandleA(VELMORA_WAND_DLL ".dll");
  return wand != nullptr ? reinterpret_cast<void*>(GetProcAddress(wand, name)) : nullptr;
#else
  // The module's own dependencies supply the library's functions.
  return FindExport(module, name);
#endif
}

}  // namespace

std::vector<unsigned char> LibraryBmp(const PluginModule& module,
                                      const std::vector<unsigned char>& bytes) {
  auto newWand = reinterpret_cast<NewWand>(LibraryFunction(module, "NewMagickWand"));
  auto destroyWand = reinterpret_cast<DestroyWand>(LibraryFunction(module, "DestroyMagickWand"));
  auto readBlob = reinterpret_cast<ReadBlob>(LibraryFunction(module, "MagickReadImageBlob"));
  auto resetIterator = reinterpret_cast<ResetIterator>(LibraryFunction(module, "MagickResetIterator"));
  auto setFormat = reinterpret_cast<SetFormat>(LibraryFunction(module, "MagickSetFormat"));
  auto getBlob = reinterpret_cast<GetBlob>(LibraryFunction(module, "MagickGetImageBlob"));
  auto relinquish = reinterpret_cast<Relinquish>(LibraryFunction(module, "MagickRelinquishMemory"));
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
