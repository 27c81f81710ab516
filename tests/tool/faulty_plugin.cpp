// A plug-in with known faults, each for one check of `velmora-host check`
// to find. It decodes nothing: every PNG or GIF is the same 2 x 2 DIB.
//
// Built twice. With every fault, and with FAULTY_PLUGIN_ONLY_CRASHES, where
// the one fault left is the crash; both do what hosts must put up with: the
// padding after each row's pixels is left as it happens to be (another
// value on every call), the header block carries all 256 colours of its
// depth while biClrUsed says 4, and no extension slot claims BMP.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "plugin/plugin_api.h"
#include "plugin_parts.h"

namespace {

#if defined(FAULTY_PLUGIN_ONLY_CRASHES)
const bool kFaults = false;
#else
const bool kFaults = true;
#endif

const char* const kSlots[] = {"00IN", "faulty", "*.png", "PNG", "*.gif", "GIF"};
const int32_t kSlotCount = 6;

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

bool IsPicture(const unsigned char* bytes, size_t count) {
  return count >= 4 && (memcmp(bytes, "\x89PNG", 4) == 0 || memcmp(bytes, "GIF8", 4) == 0);
}

bool FileIsPicture(const char* name) {
  FILE* file = fopen(name, "rb");
  if (file == nullptr) return false;
  unsigned char start[4];
  size_t count = fread(start, 1, sizeof start, file);
  fclose(file);
  return IsPicture(start, count);
}

// Padding as a plug-in leaves it when it never writes there.
unsigned char Garbage() {
  static unsigned counter = 0;
  return static_cast<unsigned char>(0x5A + 17 * ++counter);
}

// 2 x 2 at 8 bits: a BITMAPINFOHEADER with biClrUsed 4, a colour table of
// 256 entries, two rows of two pixels and two padding bytes.
void MakeDib(bool shortHeader, HLOCAL* bitmapInfoOut, HLOCAL* bitsOut) {
  size_t colours = shortHeader ? 4 : 256;
  unsigned char* info = static_cast<unsigned char*>(NewBlock(40 + 4 * colours));
  Put32(info, 40);
  Put32(info + 4, 2);
  Put32(info + 8, 2);
  info[12] = 1;
  info[14] = 8;
  // With the short header: biClrUsed 0, which means 256 colours, in a block
  // of four.
  Put32(info + 32, shortHeader ? 0 : 4);
  for (size_t colour = 0; colour < 4; ++colour) memset(info + 40 + 4 * colour, static_cast<int>(colour * 85), 3);
  unsigned char* pixels = static_cast<unsigned char*>(NewBlock(8));
  const unsigned char rows[8] = {0, 1, Garbage(), Garbage(), 2, 3, Garbage(), Garbage()};
  memcpy(pixels, rows, sizeof rows);
  *bitmapInfoOut = info;
  *bitsOut = pixels;
}

ResultCode Picture(bool fromMemory, HLOCAL* bitmapInfoOut, HLOCAL* bitsOut, ProgressCallback progress,
                   LONG_PTR userData) {
  // Kept in 32 bits, as in a plug-in written for 32-bit hosts only.
  LONG_PTR kept = kFaults ? static_cast<int32_t>(userData) : userData;
  if (progress != nullptr) progress(0, 100, kept);
  MakeDib(false, bitmapInfoOut, bitsOut);
  unsigned char* info = static_cast<unsigned char*>(*bitmapInfoOut);
  // A biSizeImage that is not the 8 bytes of the two rows.
  Put32(info + 20, kFaults ? 1 : 8);
  // Memory input comes out with another first pixel.
  if (kFaults && fromMemory) static_cast<unsigned char*>(*bitsOut)[0] = 3;
  if (progress != nullptr) progress(100, 100, kept);
  return kResultSuccess;
}

int Recurse(int depth) {
  volatile char room[4096];
  room[0] = static_cast<char>(depth);
  // Used after the call, so that the call cannot become a jump.
  return Recurse(depth + 1) + room[0];
}

// The crash that VELMORA_FAULTY_CRASH names: "stack" overflows the stack,
// "abort" aborts, and anything else reads as a plug-in does that takes
// whatever it is given for a pointer: an address that is no memory of the
// process.
ResultCode Crash(uint32_t kind) {
  const char* how = getenv("VELMORA_FAULTY_CRASH");
  if (how != nullptr && strcmp(how, "stack") == 0) return Recurse(static_cast<int>(kind));
  if (how != nullptr && strcmp(how, "abort") == 0) abort();
  volatile int* nowhere = reinterpret_cast<volatile int*>(static_cast<uintptr_t>(kind) * 8);
  return *nowhere;
}

}  // namespace

extern "C" int32_t WINAPI GetPluginInfo(int32_t index, char* buffer, int32_t length) {
  const char* text = index >= 0 && index < kSlotCount ? kSlots[index] : "";
  if (kFaults) {
    // Ignores the length it is given.
    strcpy(buffer, text);
    return static_cast<int32_t>(strlen(text));
  }
  return CopySlot(text, buffer, length);
}

// With its faults slot 0 names another kind of plug-in, and the answers
// count the terminator.
extern "C" int32_t WINAPI GetPluginInfoW(int32_t index, WCHAR* buffer, int32_t length) {
  const char* text = kFaults && index == 0 ? "00AM" : index >= 0 && index < kSlotCount ? kSlots[index] : "";
  int32_t units = CopySlot(text, buffer, length);
  return kFaults && units != 0 ? units + 1 : units;
}

// With its faults it takes every address for a picture and no handle.
extern "C" int32_t WINAPI IsSupported(const char*, UINT_PTR headerSource) {
  if (kFaults) return headerSource >= 0x10000 ? 1 : 0;
  if (headerSource >= 0x10000) return IsPicture(reinterpret_cast<const unsigned char*>(headerSource), 4) ? 1 : 0;
  unsigned char start[4];
  size_t count = 0;
  if (!ReadFromHandle(headerSource, start, sizeof start, &count)) return 0;
  return IsPicture(start, count) ? 1 : 0;
}

extern "C" ResultCode WINAPI GetPicture(const void* source, LONG_PTR length, uint32_t flags, HLOCAL* bitmapInfoOut,
                                        HLOCAL* bitsOut, ProgressCallback progress, LONG_PTR userData) {
  uint32_t kind = flags & kInputKindMask;
  if (kind == kInputFile) {
    // With its faults even an empty file "decodes".
    const char* name = static_cast<const char*>(source);
    if (kFaults) {
      FILE* file = fopen(name, "rb");
      if (file == nullptr) return kResultFileReadError;
      fclose(file);
    } else if (!FileIsPicture(name)) {
      return kResultFileReadError;
    }
    return Picture(false, bitmapInfoOut, bitsOut, progress, userData);
  }
  if (kind != kInputMemory) return Crash(kind);
  const unsigned char* bytes = static_cast<const unsigned char*>(source);
  if (!kFaults && !IsPicture(bytes, static_cast<size_t>(length))) return kResultBrokenData;
  // With its faults memory input is scribbled on.
  if (kFaults && length > 0) const_cast<unsigned char*>(bytes)[0] ^= 0xFF;
  return Picture(true, bitmapInfoOut, bitsOut, progress, userData);
}

// The same picture by a wide name; only the padding differs.
extern "C" ResultCode WINAPI GetPictureW(const void* source, LONG_PTR length, uint32_t flags, HLOCAL* bitmapInfoOut,
                                         HLOCAL* bitsOut, ProgressCallback progress, LONG_PTR userData) {
  uint32_t kind = flags & kInputKindMask;
  if (kind == kInputMemory) return GetPicture(source, length, flags, bitmapInfoOut, bitsOut, progress, userData);
  if (kind != kInputFile) return kResultNotProvided;
  return Picture(false, bitmapInfoOut, bitsOut, progress, userData);
}

// With its faults it writes four bytes past the record.
extern "C" ResultCode WINAPI GetPictureInfo(const void*, LONG_PTR, uint32_t flags, PictureInfo* info) {
  uint32_t kind = flags & kInputKindMask;
  if (!kFaults || kind > kInputMemory) return kResultNotProvided;
  memset(info, 0, sizeof *info + 4);
  info->width = 2;
  info->height = 2;
  info->bitDepth = 8;
  return kResultSuccess;
}

// The size in a PNG's or a GIF's header, as a plug-in finds it that reads
// the header without decoding; false for anything else.
bool HeaderSize(const unsigned char* bytes, size_t count, int32_t* width, int32_t* height) {
  auto big32 = [&](size_t at) {
    return static_cast<int32_t>((static_cast<uint32_t>(bytes[at]) << 24) | (bytes[at + 1] << 16) |
                                (bytes[at + 2] << 8) | bytes[at + 3]);
  };
  if (count >= 24 && memcmp(bytes, "\x89PNG", 4) == 0) {
    *width = big32(16);
    *height = big32(20);
    return true;
  }
  if (count >= 10 && memcmp(bytes, "GIF8", 4) == 0) {
    *width = bytes[6] | (bytes[7] << 8);
    *height = bytes[8] | (bytes[9] << 8);
    return true;
  }
  return false;
}

// With its faults the size that the file's header gives, at 24 bits: a record
// that follows the picture but is not what GetPicture makes of it (2 x 2 at
// 8 bits, whatever the picture).
extern "C" ResultCode WINAPI GetPictureInfoW(const void* source, LONG_PTR, uint32_t flags, PictureInfo* info) {
  if (!kFaults || (flags & kInputKindMask) != kInputFile) return kResultNotProvided;
  FILE* file = OpenWide(static_cast<const WCHAR*>(source));
  if (file == nullptr) return kResultFileReadError;
  unsigned char start[24];
  size_t count = fread(start, 1, sizeof start, file);
  fclose(file);
  int32_t width = 0, height = 0;
  if (!HeaderSize(start, count, &width, &height)) return kResultBrokenData;
  memset(info, 0, sizeof *info);
  info->width = width;
  info->height = height;
  info->bitDepth = 24;
  return kResultSuccess;
}

// With its faults a preview whose header block is shorter than its header
// says.
extern "C" ResultCode WINAPI GetPreview(const void*, LONG_PTR, uint32_t flags, HLOCAL* bitmapInfoOut,
                                        HLOCAL* bitsOut, ProgressCallback, LONG_PTR) {
  uint32_t kind = flags & kInputKindMask;
  if (!kFaults || kind > kInputMemory) return kResultNotProvided;
  MakeDib(true, bitmapInfoOut, bitsOut);
  return kResultSuccess;
}

// With its faults a preview by wide name whose V5 header places a colour
// profile past the end of both blocks.
extern "C" ResultCode WINAPI GetPreviewW(const void*, LONG_PTR, uint32_t flags, HLOCAL* bitmapInfoOut,
                                         HLOCAL* bitsOut, ProgressCallback, LONG_PTR) {
  uint32_t kind = flags & kInputKindMask;
  if (!kFaults || kind > kInputMemory) return kResultNotProvided;
  // 2 x 2 at 24 bits: two rows of 6 bytes and 2 padding bytes.
  unsigned char* info = static_cast<unsigned char*>(NewBlock(124));
  Put32(info, 124);
  Put32(info + 4, 2);
  Put32(info + 8, 2);
  info[12] = 1;
  info[14] = 24;
  Put32(info + 20, 16);
  Put32(info + 56, 0x4D424544);  // 'MBED': embedded
  Put32(info + 112, 124 + 16);   // right after the pixels, where nothing is
  Put32(info + 116, 132);
  *bitmapInfoOut = info;
  *bitsOut = NewBlock(16);
  return kResultSuccess;
}
