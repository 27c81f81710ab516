// A plug-in with known faults, each for one check of `velmora-host check`
// to find. It decodes nothing: every picture is the same 2 x 2 DIB.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "plugin/plugin_api.h"

namespace {

const char* const kSlots[] = {"00IN", "faulty", "*.bmp", "BMP"};
const int32_t kSlotCount = 4;

HLOCAL NewBlock(size_t bytes) {
#if defined(_WIN32)
  return LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, bytes);
#else
  return calloc(1, bytes);
#endif
}

void Put32(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

ResultCode Picture(bool fromMemory, HLOCAL* bitmapInfoOut, HLOCAL* bitsOut, ProgressCallback progress,
                   LONG_PTR userData) {
  // Kept in 32 bits, as in a plug-in written for 32-bit hosts only.
  int32_t kept = static_cast<int32_t>(userData);
  if (progress != nullptr) progress(0, 100, kept);
  // 8 bits with biClrUsed 0 (256 colours) in a block of four, and a
  // biSizeImage that is not the 8 bytes of its two rows.
  unsigned char* info = static_cast<unsigned char*>(NewBlock(40 + 4 * 4));
  Put32(info, 40);
  Put32(info + 4, 2);
  Put32(info + 8, 2);
  info[12] = 1;
  info[14] = 8;
  Put32(info + 20, 1);
  for (int colour = 0; colour < 4; ++colour) memset(info + 40 + 4 * colour, colour * 85, 3);
  unsigned char* pixels = static_cast<unsigned char*>(NewBlock(8));
  const unsigned char rows[8] = {0, 1, 0, 0, 2, 3, 0, 0};
  memcpy(pixels, rows, sizeof rows);
  // Memory input comes out with another first pixel.
  if (fromMemory) pixels[0] = 3;
  *bitmapInfoOut = info;
  *bitsOut = pixels;
  if (progress != nullptr) progress(100, 100, kept);
  return kResultSuccess;
}

}  // namespace

// Ignores the length it is given.
extern "C" int32_t WINAPI GetPluginInfo(int32_t index, char* buffer, int32_t) {
  if (index < 0 || index >= kSlotCount) {
    buffer[0] = 0;
    return 0;
  }
  strcpy(buffer, kSlots[index]);
  return static_cast<int32_t>(strlen(kSlots[index]));
}

// Slot 0 names another kind of plug-in, and the answers count the terminator.
extern "C" int32_t WINAPI GetPluginInfoW(int32_t index, WCHAR* buffer, int32_t length) {
  if (length < 1) return 0;
  const char* text = index == 0 ? "00AM" : index > 0 && index < kSlotCount ? kSlots[index] : "";
  int32_t units = 0;
  for (; text[units] != 0 && units < length - 1; ++units) buffer[units] = static_cast<WCHAR>(text[units]);
  buffer[units] = 0;
  return units == 0 ? 0 : units + 1;
}

// Takes every address for a picture and no handle.
extern "C" int32_t WINAPI IsSupported(const char*, UINT_PTR headerSource) { return headerSource >= 0x10000 ? 1 : 0; }

extern "C" ResultCode WINAPI GetPicture(const void* source, LONG_PTR length, uint32_t flags, HLOCAL* bitmapInfoOut,
                                        HLOCAL* bitsOut, ProgressCallback progress, LONG_PTR userData) {
  uint32_t kind = flags & kInputKindMask;
  if (kind == kInputFile) {
    // Even an empty file "decodes".
    FILE* file = fopen(static_cast<const char*>(source), "rb");
    if (file == nullptr) return kResultFileReadError;
    fclose(file);
    return Picture(false, bitmapInfoOut, bitsOut, progress, userData);
  }
  // Every other kind is taken for memory, and memory input is scribbled on.
  if (kind == kInputMemory && length > 0) static_cast<unsigned char*>(const_cast<void*>(source))[0] ^= 0xFF;
  return Picture(true, bitmapInfoOut, bitsOut, progress, userData);
}
