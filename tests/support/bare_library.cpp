/*
 * Reaches the MagickWand library through functions looked up by name in the copy already loaded in
 * this process, so that tests compare velmora with the very library it uses. LibraryBmp reads
 * image bytes and has the library write them as a BMP, LibraryCut splits that into a header block
 * and a pixel block, and DibOfLibrary wraps the two as a Dib. The policy and limit functions
 * change state that the whole library shares, so they affect the module's later decodes too.
 */
#include "support/bare_library.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#include <gtest/gtest.h>
#include <string.h>

#include <filesystem>

#include "image/magick_wand.h"  // for its values alone: the calls go through the loaded library
#include "support/test_host.h"

namespace {



// Wands pass as plain pointers and the library's booleans as unsigned, where zero means failure.
typedef void* (*NewWand)();
typedef void* (*DestroyWand)(void*);
typedef unsigned (*ReadBlob)(void*, const void*, size_t);
typedef void (*ResetIterator)(void*);
typedef unsigned (*SetFormat)(void*, const char*);
typedef unsigned (*SetOption)(void*, const char*, const char*);
typedef unsigned (*SetCompression)(void*, int);
typedef unsigned (*GetAlpha)(void*);
typedef unsigned char* (*GetBlob)(void*, size_t*);
typedef void* (*Relinquish)(void*);
typedef void (*LibraryCall)();
typedef unsigned (*SetPolicy)(void*, const char*);
typedef unsigned (*SetResourceLimit)(ResourceType, unsigned long long);

// The library that the module loaded, found by its file name.
void* LibraryFunction(const char* name) {
#if defined(_WIN32)
  // GetModuleHandleA takes no reference, so there is nothing to release here.
  HMODULE wand = GetModuleHandleA(VELMORA_WAND_LIBRARY);
  return wand != nullptr ? reinterpret_cast<void*>(GetProcAddress(wand, name)) : nullptr;
#else
  // RTLD_NOLOAD gives a handle only when the library is already in the process, so a lookup never
  // brings in a second copy.
  void* wand = dlopen(VELMORA_WAND_LIBRARY, RTLD_LAZY | RTLD_NOLOAD);
  void* function = wand != nullptr ? dlsym(wand, name) : nullptr;
  // Even with RTLD_NOLOAD, dlopen adds a reference, which this drops. The function's address stays
  // good only while someone else, such as the module, keeps the library loaded.
  if (wand != nullptr) dlclose(wand);
  return function;
#endif
}

}  // namespace

std::vector<unsigned char> LibraryBmp(const PluginModule&, const std::vector<unsigned char>& bytes,
                                      const char* format, BmpForm form) {
  auto setOption = reinterpret_cast<SetOption>(LibraryFunction("MagickSetOption"));
  auto setCompression = reinterpret_cast<SetCompression>(LibraryFunction("MagickSetCompression"));
  auto getAlpha = reinterpret_cast<GetAlpha>(LibraryFunction("MagickGetImageAlphaChannel"));
  auto newWand = reinterpret_cast<NewWand>(LibraryFunction("NewMagickWand"));
  auto destroyWand = reinterpret_cast<DestroyWand>(LibraryFunction("DestroyMagickWand"));
  auto readBlob = reinterpret_cast<ReadBlob>(LibraryFunction("MagickReadImageBlob"));
  auto resetIterator = reinterpret_cast<ResetIterator>(LibraryFunction("MagickResetIterator"));
  auto setFormat = reinterpret_cast<SetFormat>(LibraryFunction("MagickSetFormat"));
  auto getBlob = reinterpret_cast<GetBlob>(LibraryFunction("MagickGetImageBlob"));
  auto relinquish = reinterpret_cast<Relinquish>(LibraryFunction("MagickRelinquishMemory"));
  std::vector<unsigned char> bmp;
  // All functions are checked before a wand exists, so this early return has nothing to destroy.
  if (!newWand || !destroyWand || !readBlob || !resetIterator || !setFormat || !getBlob || !relinquish ||
      !setOption || !setCompression || !getAlpha) {
    return bmp;
  }
  void* wand = newWand();
  // The format has to be set before the read to count as a hint; with a null format the library
  // works it out from the bytes.
  if ((format == nullptr || setFormat(wand, format)) && readBlob(wand, bytes.data(), bytes.size())) {
    // The blob is written from the wand's current image, so go back to the start to get the first
    // image of a file with several.
    resetIterator(wand);
    size_t length = 0;
    bool formatSet = setFormat(wand, "BMP");
    // The plain form of a picture without alpha; with alpha the writer's
    // bit fields, whose rows velmora keeps under a 40-byte header.
    if (form == BmpForm::kPlain) {
      // These settings are read while the BMP is encoded, so they must come before getBlob.
      setCompression(wand, NoCompression);
      if (!getAlpha(wand)) setOption(wand, "bmp:format", "bmp3");
    }
    // Without the BMP format set, the blob could come out in the input's own format.
    unsigned char* blob = formatSet ? getBlob(wand, &length) : nullptr;
    if (blob != nullptr) {
      // The blob belongs to the library's allocator: copy it first, then give it back through the
      // library, not with free.
      bmp.assign(blob, blob + length);
      relinquish(blob);
    }
  }
  destroyWand(wand);
  return bmp;
}

LibraryBlocks LibraryCut(const PluginModule& module, const std::vector<unsigned char>& bytes,
                         const char* format, BmpForm form) {
  std::vector<unsigned char> bmp = LibraryBmp(module, bytes, format, form);
  LibraryBlocks blocks;
  // 54 bytes are the 14-byte file header and a 40-byte info header, so a BMP of that size or less
  // has no pixels.
  if (bmp.size() <= 54) {
    ADD_FAILURE() << "the library wrote no BMP (" << bmp.size() << " bytes)";
    return blocks;
  }
  // The offset is little-endian: 36 00 00 00 in hex is 54. The top byte is widened first so that
  // its shift can't reach the sign bit of an int.
  size_t offset = bmp[10] | (bmp[11] << 8) | (bmp[12] << 16) | (static_cast<size_t>(bmp[13]) << 24);
  // An offset below 14 would turn the header's range backwards. One equal to the size is allowed
  // and gives an empty pixel block.
  if (offset < 14 || offset > bmp.size()) {
    ADD_FAILURE() << "the library's BMP has its pixels at " << offset << " of " << bmp.size() << " bytes";
    return blocks;
  }
  blocks.header.assign(bmp.begin() + 14, bmp.begin() + offset);
  blocks.pixels.assign(bmp.begin() + offset, bmp.end());
  // The writer's BMP as a plain DIB: the rows alone (it may write a colour
  // profile after them), and its 32 bits with alpha under the first 40
  // bytes of its V4 or V5 header, made a BI_RGB header.
  auto read32 = [&](size_t at) {
    // Positions count from the info header, without the 14-byte file header: 0 is its size, 4 the
    // width, 8 the height, 16 the compression. The caller makes sure that the header reaches at +
    // 3.
    return blocks.header[at] | (blocks.header[at + 1] << 8) | (blocks.header[at + 2] << 16) |
           (static_cast<uint32_t>(blocks.header[at + 3]) << 24);
  };
  // The size test comes first because the reads go up to byte 19. Only BI_RGB (0) and BI_BITFIELDS
  // (3) rows have a length that the width alone gives.
  if (form == BmpForm::kPlain && blocks.header.size() >= 40 && (read32(16) == 0 || read32(16) == 3)) {
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4, and 4 *
    // 4 makes 16 bytes.
    size_t stride = (static_cast<size_t>(read32(4)) * blocks.header[14] + 31) / 32 * 4;
    // A negative height marks rows stored from the top down.
    size_t rowsSize = stride * static_cast<size_t>(abs(static_cast<int32_t>(read32(8))));
    if (rowsSize < blocks.pixels.size()) blocks.pixels.resize(rowsSize);
    // 56 bytes reach the end of the four colour masks. The masks are then dropped, which relies on
    // the writer storing blue, green, red, alpha, the order that BI_RGB implies.
    if (blocks.header.size() >= 56 && read32(0) >= 56 && read32(16) == 3 && blocks.header[14] == 32) {
      blocks.header.resize(40);
      blocks.header[0] = 40, blocks.header[1] = blocks.header[2] = blocks.header[3] = 0;
      blocks.header[16] = blocks.header[17] = blocks.header[18] = blocks.header[19] = 0;
    }
  }
  return blocks;
}

bool StartLibraryWithPolicy(const PluginModule&, const char* policy) {
#if defined(_WIN32)
  // The DLL beside the plug-in, which the plug-in then finds loaded; it
  // stays loaded, as the plug-in's own load of it does.
  std::string beside = (std::filesystem::path(ModulePath()).parent_path() / VELMORA_WAND_LIBRARY).string();
  // The altered search path makes Windows look for the DLL's own dependencies in its folder, not
  // in the test program's.
  if (LoadLibraryExA(beside.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) == nullptr) return false;
#endif
  auto genesis = reinterpret_cast<LibraryCall>(LibraryFunction("MagickWandGenesis"));
  auto terminus = reinterpret_cast<LibraryCall>(LibraryFunction("MagickWandTerminus"));
  auto newWand = reinterpret_cast<NewWand>(LibraryFunction("NewMagickWand"));
  auto destroyWand = reinterpret_cast<DestroyWand>(LibraryFunction("DestroyMagickWand"));
  auto setPolicy = reinterpret_cast<SetPolicy>(LibraryFunction("MagickSetSecurityPolicy"));
  if (!genesis || !terminus || !newWand || !destroyWand || !setPolicy) return false;
  genesis();
  void* wand = newWand();
  // The wand only carries the call: the policy is the library's and outlasts the wand.
  bool applied = setPolicy(wand, policy) != 0;
  destroyWand(wand);
  // On success the library is left running on purpose, for the module to find.
  if (!applied) terminus();
  return applied;
}

// The result is set to success whatever the cut gave; when it fails, the blocks are empty and
// LibraryCut has already failed the test.
Dib DibOfLibrary(const PluginModule& module, const std::vector<unsigned char>& bytes, BmpForm form) {
  LibraryBlocks blocks = LibraryCut(module, bytes, nullptr, form);
  Dib dib;
  dib.result = kResultSuccess;
  dib.header = blocks.header;
  dib.pixels = blocks.pixels;
  dib.readable = ReadDibLayout(dib.header.data(), dib.header.size(), &dib.layout);
  return dib;
}

bool LowerLibraryLimitsAsTheFuzzersDo() {
  // tests/fuzz/fuzz_support.h sets the same.
  const std::pair<ResourceType, unsigned long long> kLimits[] = {
      {WidthResource, 8192},        {HeightResource, 8192},    {AreaResource, 1 << 20},
      {MemoryResource, 256u << 20}, {MapResource, 256u << 20}, {DiskResource, 0},
      {ListLengthResource, 16},     {ThreadResource, 1}};
  auto setLimit = reinterpret_cast<SetResourceLimit>(LibraryFunction("MagickSetResourceLimit"));
  if (setLimit == nullptr) return false;
  // The first refusal ends the loop, and limits set before it stay lowered. With the disk limit at
  // 0, a picture that outgrows memory fails, as it can't spill into a file.
  for (const auto& limit : kLimits) {
    if (setLimit(limit.first, limit.second) == 0) return false;
  }
  return true;
}
