// GetPictureInfo and GetPictureInfoW: what GetPicture would hand over of a
// file or a memory image (its size, the depth of its DIB and its density),
// told by the library's ping of the picture, which reads no pixels.
#include "image/colour_to_srgb.h"
#include "image/dib_form.h"
#include "image/dib_header.h"
#include "image/format_by_extension.h"
#include "image/image_library.h"
#include "image/picture_bytes.h"
#include "image/picture_canvas.h"
#include "image/picture_file.h"
#include "image/picture_limits.h"
#include "image/upright_orientation.h"
#include "image/wand_guard.h"
#include "image/wand_library.h"
#include "platform/floating_point.h"
#include "plugin/plugin_api.h"

namespace {

// A density the DIB carries in pixels a metre, in dots an inch as hosts take
// it, to the nearest.
uint16_t DotsPerInch(uint32_t pixelsPerMeter) {
  uint64_t dotsPerInch = (static_cast<uint64_t>(pixelsPerMeter) * 254 + 5000) / 10000;
  return dotsPerInch <= 0xFFFF ? static_cast<uint16_t>(dotsPerInch) : 0xFFFF;
}

// Why the library pinged no picture: 2 where it has no reader for the bytes
// or velmora doesn't let it read their format, 6 otherwise (no bytes at all
// among them, which the library's releases tell apart differently).
ResultCode PingFailure(MagickWand* wand, const PictureBytes& bytes) {
  ExceptionType exception = wandLibrary.MagickGetExceptionType(wand);
  if (bytes.size != 0 && (exception == MissingDelegateError || exception == PolicyError)) {
    return kResultUnknownFormat;
  }
  return kResultFileReadError;
}

// The first image's ping, as the limits take it; as after a read, an error
// left on the wand means no usable picture.
bool Pinged(MagickWand* wand, const PictureBytes& bytes) {
  return PingFirstPicture(wand, bytes) && wandLibrary.MagickGetExceptionType(wand) < ErrorException;
}

ResultCode DescribePicture(const void* data, uint32_t dataSize, const ExtensionFormat* extensionFormat,
                           PictureInfo* info) {
  EnsureImageLibrary();
  WandGuard guard(wandLibrary.NewMagickWand());
  MagickWand* wand = guard.wand;
  if (wand == nullptr) return kResultInternalError;
  PictureBytes bytes = DescribePictureBytes(data, dataSize, extensionFormat);
  if (!Pinged(wand, bytes)) return PingFailure(wand, bytes);
  // A ping of several images leaves the wand at the last; the host gets the first.
  wandLibrary.MagickResetIterator(wand);
  uint64_t width = 0, height = 0;
  CanvasSize(wand, &width, &height);
  // The host gets a turned photo upright: a quarter turn swaps its sides.
  if (OrientationSwapsSides(wandLibrary.MagickGetImageOrientation(wand))) {
    uint64_t side = width;
    width = height;
    height = side;
  }
  // A ping of bytes too short for a header can report a picture of no size.
  if (width == 0 || height == 0) return kResultFileReadError;
  if (!SizeFitsTheLimits(width, height)) return kResultFileReadError;
  uint32_t xPixelsPerMeter = 0, yPixelsPerMeter = 0;
  DibPixelsPerMeter(wand, &xPixelsPerMeter, &yPixelsPerMeter);
  // Field by field: in the 64-bit layout the two bytes before textInfo are
  // the host's and stay as they were.
  info->left = 0;
  info->top = 0;
  info->width = static_cast<int32_t>(width);
  info->height = static_cast<int32_t>(height);
  info->xDensity = DotsPerInch(xPixelsPerMeter);
  info->yDensity = DotsPerInch(yPixelsPerMeter);
  info->bitDepth = static_cast<int16_t>(DibBitsPerPixel(wand));
  // GetPicture converts a picture with a profile to sRGB, whose colours
  // are direct ones (a grey JPEG's included).
  if (IsPaletteForm(static_cast<uint16_t>(info->bitDepth)) && HasProfileOtherThanSrgb(wand)) info->bitDepth = 24;
  info->textInfo = nullptr;
  return kResultSuccess;
}

}  // namespace

extern "C" ResultCode WINAPI GetPictureInfoW(const void* source, LONG_PTR length, uint32_t flags,
                                             PictureInfo* info) {
  LibraryFloatingPoint libraryFloatingPoint;
  uint32_t inputKind = flags & kInputKindMask;
  // A memory image is pinged in place; only the low 32 bits of its length count.
  if (inputKind == kInputMemory) return DescribePicture(source, static_cast<uint32_t>(length), nullptr, info);
  if (inputKind != kInputFile) return kResultNotProvided;
  // Read whole, as GetPicture reads it: how far a reader looks before it
  // tells a size is the reader's (a TIFF's directory may come last), and
  // from part of a file it could tell another picture than GetPicture gets.
  unsigned char* buffer = nullptr;
  DWORD bytesRead = 0;
  ResultCode result = ReadPictureFile(static_cast<const WCHAR*>(source), &buffer, &bytesRead);
  if (result != kResultSuccess) return result;
  // Only a file has a name that can pick the format of bytes naming none.
  result = DescribePicture(buffer, bytesRead, FormatByExtension(static_cast<const WCHAR*>(source)), info);
  HeapFree(GetProcessHeap(), 0, buffer);
  return result;
}

extern "C" ResultCode WINAPI GetPictureInfo(const void* source, LONG_PTR length, uint32_t flags,
                                            PictureInfo* info) {
  LibraryFloatingPoint libraryFloatingPoint;
  if ((flags & kInputKindMask) != kInputFile) return GetPictureInfoW(source, length, flags, info);
  WCHAR fileName[MAX_PATH];
  WidePictureFileName(static_cast<const char*>(source), fileName);
  return GetPictureInfoW(fileName, length, flags, info);
}
