// GetPicture, GetPictureW and ConvertToDib: a file or a memory image in, a DIB
// out. The library decodes the bytes and writes them as a BMP file in memory,
// which is cut at its pixel offset into the two blocks the host receives.
#include <string.h>

#include "image/format_by_extension.h"
#include "image/image_library.h"
#include "image/wand_library.h"
#include "platform/whole_file.h"
#include "plugin/plugin_api.h"

namespace {

const size_t kFileHeaderSize = 14;  // the BMP file header, which no host gets

// Stands for a handle variable that ConvertToDib has not stored into.
HLOCAL NotStored() {
  static char marker;
  return &marker;
}

uint32_t LittleEndian32(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Each block is fixed memory, so its handle is its address.
HLOCAL NewBlock(const unsigned char* bytes, size_t size) {
  HLOCAL block = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, size);
  if (block != nullptr) memcpy(block, bytes, size);
  return block;
}

// Gives the wand back to the library on every path out of ConvertToDib.
struct WandGuard {
  explicit WandGuard(MagickWand* wand) : wand(wand) {}
  ~WandGuard() {
    if (wand != nullptr) wandLibrary.DestroyMagickWand(wand);
  }
  WandGuard(const WandGuard&) = delete;
  WandGuard& operator=(const WandGuard&) = delete;

  MagickWand* wand;
};

ResultCode ConvertToDib(const void* data, uint32_t dataSize, const ExtensionFormat* extensionFormat,
                        HLOCAL* bitmapInfoOut, HLOCAL* bitsOut) {
  EnsureImageLibrary();
  WandGuard guard(wandLibrary.NewMagickWand());
  MagickWand* wand = guard.wand;
  if (wand == nullptr) return kResultInternalError;
  SetFormatByExtension(wand, extensionFormat, data, dataSize);
  // A multi-image file leaves the wand at its last image; the host wants the
  // first (the first frame, the merged picture of a layered file, page one).
  // A read can report success and still leave an error on the wand and no
  // usable picture (a size over the limits, for one): that is a failed read.
  if (wandLibrary.MagickReadImageBlob(wand, data, dataSize) == MagickFalse ||
      wandLibrary.MagickGetExceptionType(wand) >= ErrorException) {
    return kResultFileReadError;
  }
  wandLibrary.MagickResetIterator(wand);
  if (wandLibrary.MagickSetFormat(wand, "BMP") == MagickFalse) return kResultFileReadError;
  size_t blobLength = 0;
  unsigned char* blob = wandLibrary.MagickGetImageBlob(wand, &blobLength);
  if (blob == nullptr) return kResultBrokenData;
  ResultCode result = kResultBrokenData;
  size_t pixelOffset = blobLength >= kFileHeaderSize ? LittleEndian32(blob + 10) : 0;
  if (pixelOffset >= kFileHeaderSize && pixelOffset <= blobLength) {
    // Stored at once, so that GetPictureW finds a header block to give back
    // when the pixel block is not available.
    *bitmapInfoOut = NewBlock(blob + kFileHeaderSize, pixelOffset - kFileHeaderSize);
    if (*bitmapInfoOut != nullptr) {
      *bitsOut = NewBlock(blob + pixelOffset, blobLength - pixelOffset);
      if (*bitsOut != nullptr) result = kResultSuccess;
    }
  }
  wandLibrary.MagickRelinquishMemory(blob);
  return result;
}

// The contents of a file in a process-heap buffer with the zero tail after
// them; the file is closed before decoding starts.
ResultCode ReadPictureFile(const WCHAR* fileName, unsigned char** buffer, DWORD* bytesRead) {
  switch (ReadWholeFile(fileName, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_SEQUENTIAL_SCAN,
                        buffer, bytesRead)) {
    case kWholeFileRead:
      return kResultSuccess;
    case kWholeFileReadFailed:
      HeapFree(GetProcessHeap(), 0, *buffer);
      *buffer = nullptr;
      return kResultFileReadError;
    case kWholeFileNotOpened:
      return kResultFileReadError;
    case kWholeFileTooLarge:  // a file of 4 GiB or more, or one whose size can't be taken
    case kWholeFileNoMemory:
      break;
  }
  return kResultOutOfMemory;
}

}  // namespace

extern "C" ResultCode WINAPI GetPictureW(const void* source, LONG_PTR length, uint32_t flags,
                                         HLOCAL* bitmapInfoOut, HLOCAL* bitsOut,
                                         ProgressCallback progress, LONG_PTR userData) {
  uint32_t inputKind = flags & kInputKindMask;
  if (inputKind != kInputFile && inputKind != kInputMemory) return kResultNotProvided;

  unsigned char* workBuffer = nullptr;
  const ExtensionFormat* extensionFormat = nullptr;
  const void* data = source;
  // A memory image is used in place; only the low 32 bits of its length count.
  uint32_t dataSize = static_cast<uint32_t>(length);
  if (inputKind == kInputFile) {
    DWORD bytesRead = 0;
    ResultCode readResult =
        ReadPictureFile(static_cast<const WCHAR*>(source), &workBuffer, &bytesRead);
    if (readResult != kResultSuccess) return readResult;
    data = workBuffer;
    dataSize = bytesRead;
    // Only a file has a name that can pick the format of bytes naming none.
    extensionFormat = FormatByExtension(static_cast<const WCHAR*>(source));
  }

  // The two reports are the only ones, and their answers are ignored.
  if (progress != nullptr) progress(0, 100, userData);
  // The host's variables are written only where ConvertToDib stored a block
  // or a null handle; a variable it did not store keeps the host's value.
  HLOCAL headerBlock = NotStored();
  HLOCAL pixelBlock = NotStored();
  ResultCode result = ConvertToDib(data, dataSize, extensionFormat, &headerBlock, &pixelBlock);
  if (headerBlock != NotStored()) *bitmapInfoOut = headerBlock;
  if (pixelBlock != NotStored()) *bitsOut = pixelBlock;
  if (progress != nullptr) progress(100, 100, userData);

  // Only a missing pixel block leaves a header block behind.
  if (result != kResultSuccess && headerBlock != NotStored() && headerBlock != nullptr) {
    LocalFree(headerBlock);
  }
  if (workBuffer != nullptr) HeapFree(GetProcessHeap(), 0, workBuffer);
  return result;
}

extern "C" ResultCode WINAPI GetPicture(const void* source, LONG_PTR length, uint32_t flags,
                                        HLOCAL* bitmapInfoOut, HLOCAL* bitsOut,
                                        ProgressCallback progress, LONG_PTR userData) {
  if ((flags & kInputKindMask) != kInputFile) {
    return GetPictureW(source, length, flags, bitmapInfoOut, bitsOut, progress, userData);
  }
  WCHAR fileName[MAX_PATH];
  fileName[0] = 0;
  // A name too long for the buffer is passed on as the conversion left it.
  MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, static_cast<const char*>(source), -1, fileName,
                      MAX_PATH);
  fileName[MAX_PATH - 1] = 0;
  return GetPictureW(fileName, length, flags, bitmapInfoOut, bitsOut, progress, userData);
}
