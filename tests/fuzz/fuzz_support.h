// What the picture fuzzers share: a tiny picture that always decodes, and
// limits that keep one input cheap.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "image/magick_wand.h"
#include "plugin/plugin_api.h"

namespace fuzz {

inline void Put16(std::vector<unsigned char>& out, uint32_t value) {
  out.push_back(value & 0xFF);
  out.push_back((value >> 8) & 0xFF);
}

inline void Put32(std::vector<unsigned char>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A BMP file's two headers for a 2 x 2 picture of this depth whose palette
// (of `colours` entries) and rows take `dataBytes` after them.
inline std::vector<unsigned char> TinyBmpHeaders(uint16_t bitsPerPixel, uint32_t colours, uint32_t dataBytes) {
  const uint32_t pixelOffset = 14 + 40 + colours * 4;
  std::vector<unsigned char> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 14 + 40 + dataBytes);
  Put32(out, 0);
  Put32(out, pixelOffset);
  Put32(out, 40);  // BITMAPINFOHEADER
  Put32(out, 2);
  Put32(out, 2);
  Put16(out, 1);
  Put16(out, bitsPerPixel);
  Put32(out, 0);  // BI_RGB
  Put32(out, dataBytes - colours * 4);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, colours);  // colours used
  Put32(out, 0);
  return out;
}

// A 2 x 2 24-bit BMP file: rows of 6 bytes padded to 8.
inline std::vector<unsigned char> TinyBmp() {
  std::vector<unsigned char> out = TinyBmpHeaders(24, 0, 2 * 8);
  const unsigned char rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  out.insert(out.end(), rows, rows + sizeof rows);
  return out;
}

// The same, of two colours in a palette: a picture that velmora has the
// library's BMP writer encode.
inline std::vector<unsigned char> TinyPaletteBmp() {
  std::vector<unsigned char> out = TinyBmpHeaders(8, 2, 2 * 4 + 2 * 4);
  const unsigned char palette[8] = {0, 0, 255, 0, 255, 0, 0, 0};
  out.insert(out.end(), palette, palette + sizeof palette);
  const unsigned char rows[8] = {0, 1, 0, 0, 1, 0, 0, 0};
  out.insert(out.end(), rows, rows + sizeof rows);
  return out;
}

[[noreturn]] inline void Fail(const char* what) {
  fprintf(stderr, "fuzz check failed: %s\n", what);
  abort();
}

inline uint32_t Read32(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// The blocks of a success as every host reads them: a 40-byte
// BITMAPINFOHEADER of one plane, BI_RGB rows of 1, 4, 8, 24 or 32 bits, the
// palette that the header counts, and a pixel block holding every row. The
// last byte of each part is read, so a block shorter than its header says
// is caught by the address sanitizer.
inline void CheckPlainDib(const void* headerBlock, const void* pixelBlock) {
  const unsigned char* info = static_cast<const unsigned char*>(headerBlock);
  const unsigned char* pixels = static_cast<const unsigned char*>(pixelBlock);
  if (Read32(info) != 40) Fail("the header is no BITMAPINFOHEADER");
  int32_t width = static_cast<int32_t>(Read32(info + 4));
  int32_t height = static_cast<int32_t>(Read32(info + 8));
  unsigned planes = info[12] | (info[13] << 8);
  unsigned bits = info[14] | (info[15] << 8);
  if (width <= 0 || height == 0 || planes != 1) Fail("the header's size or planes are not a picture's");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) Fail("an odd bit count");
  if (Read32(info + 16) != 0) Fail("rows that are not BI_RGB");
  uint32_t colours = Read32(info + 32);
  if (bits > 8 && colours != 0) Fail("a palette beside direct colours");
  if (bits <= 8 && colours > (1u << bits)) Fail("more palette entries than the bits index");
  if (bits <= 8 && colours == 0) colours = 1u << bits;
  volatile unsigned char last = info[40 + 4 * static_cast<size_t>(bits <= 8 ? colours : 0) - 1];
  uint64_t rows = height < 0 ? 0u - static_cast<uint32_t>(height) : static_cast<uint32_t>(height);
  uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  last = pixels[0];
  last = pixels[stride * rows - 1];
  (void)last;
}

// A GetPicture result that a readable file or a memory image can give, with
// both blocks on success, which are checked and freed.
inline void CheckPictureResult(ResultCode result, HLOCAL header, HLOCAL pixels) {
  switch (result) {
    case kResultSuccess:
      if (header == nullptr || pixels == nullptr) Fail("success without both blocks");
      CheckPlainDib(header, pixels);
      free(header);
      free(pixels);
      break;
    case kResultBrokenData:
    case kResultFileReadError:
    case kResultInternalError:
    // A read that the library stops at one of its limits (a colour map or
    // pixels past the memory that the fuzzers allow).
    case kResultOutOfMemory:
      break;
    default:
      Fail("a result a readable file or a memory image can't give");
  }
}

// Beside the edges of velmora and of the instrumented library, a counter in
// one of lanes x buckets for each text the library gives (a format's name,
// an exception's reason and place): inputs that end in another of the
// library's verdicts stay in the corpus even where they take known edges.
inline void CountText(uint8_t* counters, size_t buckets, const char* text, size_t lane) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char* c = text; c != nullptr && *c != 0; ++c) {
    hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
  }
  uint8_t& counter = counters[lane * buckets + hash % buckets];
  if (counter != 255) ++counter;
}

// VELMORA_FUZZ_VERBOSE=1 prints each input's result, for reading a replay.
inline void Report(const char* fuzzer, ResultCode result, size_t size) {
  static const bool verbose = getenv("VELMORA_FUZZ_VERBOSE") != nullptr;
  if (verbose) fprintf(stderr, "%s: %zu bytes, result %d\n", fuzzer, size, static_cast<int>(result));
}

// The limits in force, for VELMORA_FUZZ_VERBOSE=1.
inline void PrintLimits(const char* when) {
  if (getenv("VELMORA_FUZZ_VERBOSE") == nullptr) return;
  static const ResourceType kTypes[] = {WidthResource,  HeightResource, AreaResource,
                                        MemoryResource, MapResource,    DiskResource,
                                        ListLengthResource};
  static const char* const kNames[] = {"width", "height", "area", "memory", "map", "disk", "list"};
  fprintf(stderr, "limits %s:", when);
  for (size_t i = 0; i < sizeof kTypes / sizeof kTypes[0]; ++i) {
    fprintf(stderr, " %s %llu", kNames[i],
            static_cast<unsigned long long>(MagickGetResourceLimit(kTypes[i])));
  }
  fprintf(stderr, "\n");
}

// velmora allows pictures of gigabytes on 64-bit hosts; under a 2 GiB RSS
// limit those would be reported as out-of-memory crashes, and large pictures
// slow every run. The library keeps a limit at or under the policy's value,
// so velmora's policy still holds wherever it is lower. One thread keeps runs
// reproducible.
inline void LowerLibraryLimits() {
  PrintLimits("at velmora's start");
  MagickSetResourceLimit(WidthResource, 8192);
  MagickSetResourceLimit(HeightResource, 8192);
  MagickSetResourceLimit(AreaResource, 1 << 20);
  MagickSetResourceLimit(MemoryResource, 256u << 20);
  MagickSetResourceLimit(MapResource, 256u << 20);
  MagickSetResourceLimit(DiskResource, 0);
  MagickSetResourceLimit(ListLengthResource, 16);
  MagickSetResourceLimit(ThreadResource, 1);
  PrintLimits("for fuzzing");
}

}  // namespace fuzz
