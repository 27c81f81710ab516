// A plug-in without faults that hands a BMP file over as it stands: the
// header block from byte 14 up to the pixel offset, the pixel block from
// there to the end, so that a V5 header's colour profile after the rows
// lies inside the pixel block where the header says. For the tool's tests
// of what other plug-ins hand over; velmora itself hands plain DIBs.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "plugin/plugin_api.h"
#include "plugin_parts.h"

namespace {

// Both information exports answer from this table by index; any index outside it gives an empty
// string.
const char* const kSlots[] = {"00IN", "bmp pass-through", "*.bmp", "BMP"};
// Must match the number of entries above, as it is the only bound on the index.
const int32_t kSlotCount = 4;

// The block passes to whoever receives the handle, who frees it with LocalFree on Windows and free
// elsewhere. LMEM_FIXED makes the handle the address itself, so memcpy can write through it. Null
// when memory runs out.
HLOCAL NewBlock(const unsigned char* bytes, size_t size) {
#if defined(_WIN32)
  HLOCAL block = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, size);
#else
  HLOCAL block = calloc(1, size);
#endif
  if (block != nullptr) memcpy(block, bytes, size);
  return block;
}

bool IsBmp(const unsigned char* bytes, size_t count) { return count >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

// Takes over the file and closes it whether or not the read worked. A null file, from an open that
// failed, counts as a failed read.
bool ReadAll(FILE* file, std::vector<unsigned char>* bytes) {
  if (file == nullptr) return false;
  unsigned char chunk[65536];
  size_t count;
  while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + count);
  // fread returns 0 at the end and on an error alike; ferror tells them apart and must be asked
  // before the close.
  bool read = ferror(file) == 0;
  fclose(file);
  return read;
}

// Writes the two handles only on success, when both blocks exist. Progress is reported at 0 and
// 100 even for a bad file, and the callback's answer is ignored.
ResultCode Cut(const std::vector<unsigned char>& bmp, HLOCAL* bitmapInfoOut, HLOCAL* bitsOut,
               ProgressCallback progress, LONG_PTR userData) {
  if (progress != nullptr) progress(0, 100, userData);
  ResultCode result = kResultFileReadError;
  // Too short or without the BM mark is a read error; from here on a failure is broken data, which
  // also covers an allocation that fails.
  if (bmp.size() >= 54 && IsBmp(bmp.data(), bmp.size())) {
    // Little-endian. An offset of 54 gives a header block of 40 bytes, and 138 gives the 124 bytes
    // of a V5 header.
    size_t offset = bmp[10] | (bmp[11] << 8) | (bmp[12] << 16) | (static_cast<size_t>(bmp[13]) << 24);
    result = kResultBrokenData;
    // An offset equal to the size is refused too, so the pixel block holds at least one byte.
    if (offset >= 54 && offset < bmp.size()) {
      HLOCAL header = NewBlock(bmp.data() + 14, offset - 14);
      // Tried only when the header block exists, so pixels being non-null means that both do. If
      // just this one fails, the header is freed below, since the host never gets it.
      HLOCAL pixels = header != nullptr ? NewBlock(bmp.data() + offset, bmp.size() - offset) : nullptr;
      if (pixels != nullptr) {
        *bitmapInfoOut = header;
        *bitsOut = pixels;
        result = kResultSuccess;
      } else if (header != nullptr) {
#if defined(_WIN32)
        LocalFree(header);
#else
        free(header);
#endif
      }
    }
  }
  if (progress != nullptr) progress(100, 100, userData);
  return result;
}

// Owns the file from here: each branch closes it, ReadAll doing so for file input. Flag bits
// outside the input kind are ignored.
ResultCode Decode(FILE* file, const void* source, LONG_PTR length, uint32_t flags, HLOCAL* bitmapInfoOut,
                  HLOCAL* bitsOut, ProgressCallback progress, LONG_PTR userData) {
  std::vector<unsigned char> bytes;
  switch (flags & kInputKindMask) {
    case kInputFile:
      if (!ReadAll(file, &bytes)) return kResultFileReadError;
      break;
    case kInputMemory:
      if (file != nullptr) fclose(file);
      // Only the low 32 bits of the length count, taken as unsigned: 0x80000000 that arrives
      // sign-extended as a negative number still means 2147483648 bytes. The source must hold that
      // many.
      bytes.assign(static_cast<const unsigned char*>(source),
                   static_cast<const unsigned char*>(source) + static_cast<uint32_t>(length));
      break;
    default:
      if (file != nullptr) fclose(file);
      return kResultNotProvided;
  }
  return Cut(bytes, bitmapInfoOut, bitsOut, progress, userData);
}

}  // namespace

extern "C" int32_t WINAPI GetPluginInfo(int32_t index, char* buffer, int32_t length) {
  return CopySlot(index >= 0 && index < kSlotCount ? kSlots[index] : "", buffer, length);
}

extern "C" int32_t WINAPI GetPluginInfoW(int32_t index, WCHAR* buffer, int32_t length) {
  return CopySlot(index >= 0 && index < kSlotCount ? kSlots[index] : "", buffer, length);
}

extern "C" int32_t WINAPI IsSupported(const char*, UINT_PTR headerSource) {
  // One argument carries either a file handle or the address of the file's first bytes. Windows
  // maps nothing below 0x10000, so smaller values are handles: 0x1A4 is read from, a larger value
  // is looked at in place and must have two readable bytes.
  if (headerSource >= 0x10000) return IsBmp(reinterpret_cast<const unsigned char*>(headerSource), 2) ? 1 : 0;
  unsigned char start[2];
  size_t count = 0;
  // A failed or short read answers 0, as IsBmp asks for two bytes.
  return ReadFromHandle(headerSource, start, sizeof start, &count) && IsBmp(start, count) ? 1 : 0;
}

extern "C" int32_t WINAPI IsSupportedW(const WCHAR*, UINT_PTR headerSource) {
  // The name plays no part in the answer, so null will do for it.
  return IsSupported(nullptr, headerSource);
}

extern "C" ResultCode WINAPI GetPicture(const void* source, LONG_PTR length, uint32_t flags, HLOCAL* bitmapInfoOut,
                                        HLOCAL* bitsOut, ProgressCallback progress, LONG_PTR userData) {
  // The source is a path only for file input; for memory it is the picture itself and must not
  // reach fopen. A failed open passes null on, which Decode turns into a read error.
  FILE* file = (flags & kInputKindMask) == kInputFile ? fopen(static_cast<const char*>(source), "rb") : nullptr;
  return Decode(file, source, length, flags, bitmapInfoOut, bitsOut, progress, userData);
}

extern "C" ResultCode WINAPI GetPictureW(const void* source, LONG_PTR length, uint32_t flags, HLOCAL* bitmapInfoOut,
                                         HLOCAL* bitsOut, ProgressCallback progress, LONG_PTR userData) {
  // Differs from GetPicture only in how the path is opened.
  FILE* file = (flags & kInputKindMask) == kInputFile ? OpenWide(static_cast<const WCHAR*>(source)) : nullptr;
  return Decode(file, source, length, flags, bitmapInfoOut, bitsOut, progress, userData);
}

// A record of fixed values for a memory image, whatever it holds, as some
// plug-ins answer: it describes no picture, which the tool must tell from a
// wrong one.
extern "C" ResultCode WINAPI GetPictureInfo(const void*, LONG_PTR, uint32_t flags, PictureInfo* info) {
  // For any other input the record stays untouched.
  if ((flags & kInputKindMask) != kInputMemory) return kResultNotProvided;
  info->left = 0;
  info->top = 0;
  info->width = 100;
  info->height = 100;
  info->xDensity = 96;
  info->yDensity = 96;
  info->bitDepth = 24;
  info->textInfo = nullptr;
  return kResultSuccess;
}

// Declines all input, so the fixed record comes only through GetPictureInfo.
extern "C" ResultCode WINAPI GetPictureInfoW(const void*, LONG_PTR, uint32_t, PictureInfo*) {
  return kResultNotProvided;
}

extern "C" ResultCode WINAPI GetPreview(const void*, LONG_PTR, uint32_t, HLOCAL*, HLOCAL*, ProgressCallback,
                                        LONG_PTR) {
  // Returns without touching the output handles, so the host has nothing to free.
  return kResultNotProvided;
}

extern "C" ResultCode WINAPI GetPreviewW(const void*, LONG_PTR, uint32_t, HLOCAL*, HLOCAL*, ProgressCallback,
                                         LONG_PTR) {
  return kResultNotProvided;
}
