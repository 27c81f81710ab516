// GetPicture, GetPictureW and ConvertToDib: a file or a memory image in, a DIB
// out, in the two blocks the host receives.
#include "image/bmp_writer_dib.h"
#include "image/colour_to_srgb.h"
#include "image/dib_form.h"
#include "image/dib_header.h"
#include "image/dib_rows.h"
#include "image/format_by_extension.h"
#include "image/image_library.h"
#include "image/library_failure.h"
#include "image/picture_bytes.h"
#include "image/picture_canvas.h"
#include "image/picture_file.h"
#include "image/picture_limits.h"
#include "image/picture_reading.h"
#include "image/upright_orientation.h"
#include "image/wand_guard.h"
#include "image/wand_library.h"
#include "platform/floating_point.h"
#include "plugin/plugin_api.h"

namespace {

// Stands for a handle variable that ConvertToDib has not stored into.
HLOCAL NotStored() {
  static char marker;
  return &marker;
}

// A file's bytes once the library has read them: the picture's pixels and
// its blocks then have the room that they took.
void GiveBackFileContents(unsigned char** fileContents) {
  if (*fileContents == nullptr) return;
  HeapFree(GetProcessHeap(), 0, *fileContents);
  *fileContents = nullptr;
}

// The steps of a decode, each in a file of its own. fileContents is the
// buffer that holds a file's bytes (null for a memory image), which goes
// back to the heap as soon as the library has read them.
ResultCode ConvertToDib(const void* data, uint32_t dataSize, const ExtensionFormat* extensionFormat,
                        unsigned char** fileContents, HLOCAL* bitmapInfoOut, HLOCAL* bitsOut) {
  // The library's floating-point state for the library's work alone, the
  // wand's release included: the host's progress function, called around
  // it, runs under the host's own.
  LibraryFloatingPoint libraryFloatingPoint;
  EnsureImageLibrary();
  WandGuard guard(wandLibrary.NewMagickWand());
  MagickWand* wand = guard.wand;
  if (wand == nullptr) return kResultInternalError;
  PictureBytes bytes = DescribePictureBytes(data, dataSize, extensionFormat);
  if (!PictureFitsTheLimits(&bytes)) return kResultFileReadError;
  if (!ReadFirstPicture(wand, bytes)) return ReadFailure(wand, bytes);
  GiveBackFileContents(fileContents);
  if (!PutFirstFrameOnCanvas(wand)) return LibraryFailure(wand, kResultFileReadError);
  if (!TurnUpright(wand)) return LibraryFailure(wand, kResultFileReadError);
  ConvertToSrgb(wand);
  uint16_t bitsPerPixel = DibBitsPerPixel(wand);
  // The wand exports no palette indexes: the library's BMP writer makes a
  // palette DIB.
  if (IsPaletteForm(bitsPerPixel)) return DibByBmpWriter(wand, bitmapInfoOut, bitsOut);
  // Stored at once, so that GetPictureW finds it to give back when the
  // pixel block is not made.
  *bitmapInfoOut = NewDibHeader(wand, bitsPerPixel);
  if (*bitmapInfoOut == nullptr) return kResultOutOfMemory;
  return NewDibRows(wand, bitsPerPixel, bitsOut);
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
  ResultCode result =
      ConvertToDib(data, dataSize, extensionFormat, &workBuffer, &headerBlock, &pixelBlock);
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
  WidePictureFileName(static_cast<const char*>(source), fileName);
  return GetPictureW(fileName, length, flags, bitmapInfoOut, bitsOut, progress, userData);
}
