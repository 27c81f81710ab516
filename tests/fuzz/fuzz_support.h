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

// A 2 x 2 24-bit BMP file: rows of 6 bytes padded to 8.
inline std::vector<unsigned char> TinyBmp() {
  const uint32_t pixelOffset = 14 + 40;
  const uint32_t pixelBytes = 2 * 8;
  std::vector<unsigned char> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, pixelOffset + pixelBytes);
  Put32(out, 0);
  Put32(out, pixelOffset);
  Put32(out, 40);  // BITMAPINFOHEADER
  Put32(out, 2);
  Put32(out, 2);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // BI_RGB
  Put32(out, pixelBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  const unsigned char rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  out.insert(out.end(), rows, rows + sizeof rows);
  return out;
}

// VELMORA_FUZZ_VERBOSE=1 prints each input's result, for reading a replay.
inline void Report(const char* fuzzer, ResultCode result, size_t size) {
  static const bool verbose = getenv("VELMORA_FUZZ_VERBOSE") != nullptr;
  if (verbose) fprintf(stderr, "%s: %zu bytes, result %d\n", fuzzer, size, static_cast<int>(result));
}

[[noreturn]] inline void Fail(const char* what) {
  fprintf(stderr, "fuzz check failed: %s\n", what);
  abort();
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
