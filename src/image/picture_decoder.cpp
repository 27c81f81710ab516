// GetPicture, GetPictureW and ConvertToDib: a file or a memory image in, a DIB
// out. The library decodes the bytes and writes them as a BMP file in memory,
// which is cut at its pixel offset into the two blocks the host receives.
#include <string.h>

#include "image/format_by_extension.h"
#include "image/format_signature.h"
#include "image/image_library.h"
#include "image/security_policy.h"
#include "image/srgb_profile.h"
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

void PutLittleEndian32(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

const size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
const uint32_t kBiRgb = 0, kBiBitFields = 3;

// The two blocks' bytes: the blob cut at its pixel offset, the pixel block
// holding the rows alone (the library may write a colour profile after
// them); for 32-bit bit fields with alpha behind a V4 or V5 header, the same
// rows under a 40-byte BI_RGB header, which carries the alpha in each
// pixel's fourth byte as the masks say.
struct DibParts {
  const unsigned char* header;
  size_t headerSize;
  const unsigned char* pixels;
  size_t pixelSize;
  unsigned char plainHeader[kInfoHeaderSize];
};

bool HasAlphaBitFields(const unsigned char* info, size_t size) {
  // A header holds the four masks from byte 40 on when it is 56 bytes or more.
  return size >= 56 && LittleEndian32(info) >= 56 && (info[14] | (info[15] << 8)) == 32 &&
         LittleEndian32(info + 16) == kBiBitFields && LittleEndian32(info + 40) == 0x00FF0000 &&
         LittleEndian32(info + 44) == 0x0000FF00 && LittleEndian32(info + 48) == 0x000000FF &&
         LittleEndian32(info + 52) == 0xFF000000;
}

// False when the pixel offset lies outside the blob.
bool CutBmp(const unsigned char* blob, size_t blobLength, DibParts* parts) {
  size_t pixelOffset = blobLength >= kFileHeaderSize ? LittleEndian32(blob + 10) : 0;
  if (pixelOffset < kFileHeaderSize || pixelOffset > blobLength) return false;
  parts->header = blob + kFileHeaderSize;
  parts->headerSize = pixelOffset - kFileHeaderSize;
  parts->pixels = blob + pixelOffset;
  parts->pixelSize = blobLength - pixelOffset;
  if (parts->headerSize < kInfoHeaderSize) return true;
  const unsigned char* info = parts->header;
  uint32_t compression = LittleEndian32(info + 16);
  if (compression == kBiRgb || compression == kBiBitFields) {
    uint64_t width = LittleEndian32(info + 4);
    int32_t height = static_cast<int32_t>(LittleEndian32(info + 8));
    uint64_t rows = height < 0 ? 0u - static_cast<uint32_t>(height) : static_cast<uint32_t>(height);
    uint64_t stride = (width * (info[14] | (info[15] << 8)) + 31) / 32 * 4;
    // Rows that would take more than the blob has leave it as it is.
    if (rows != 0 && stride <= parts->pixelSize / rows) parts->pixelSize = static_cast<size_t>(stride * rows);
  }
  if (HasAlphaBitFields(info, parts->headerSize)) {
    memcpy(parts->plainHeader, info, kInfoHeaderSize);
    PutLittleEndian32(parts->plainHeader, kInfoHeaderSize);
    PutLittleEndian32(parts->plainHeader + 16, kBiRgb);
    parts->header = parts->plainHeader;
    parts->headerSize = kInfoHeaderSize;
  }
  return true;
}

// Each block is fixed memory, so its handle is its address.
HLOCAL NewBlock(const unsigned char* bytes, size_t size) {
  HLOCAL block = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, size);
  if (block != nullptr) memcpy(block, bytes, size);
  return block;
}

// A picture with a colour profile other than sRGB goes to sRGB through the
// library's colour management, so that any host shows its colours right; a
// picture without one, or with an sRGB one, stays as it is. The profile
// itself goes nowhere: a plain DIB has no room for it.
void ConvertToSrgb(MagickWand* wand) {
  size_t length = 0;
  unsigned char* embedded = wandLibrary.MagickGetImageProfile(wand, "icc", &length);
  if (embedded == nullptr) return;
  wandLibrary.MagickRelinquishMemory(embedded);
  if (length == 0) return;
  char* description = wandLibrary.MagickGetImageProperty(wand, "icc:description");
  bool srgb = description != nullptr && strstr(description, "sRGB") != nullptr;
  if (description != nullptr) wandLibrary.MagickRelinquishMemory(description);
  if (srgb) return;
  size_t srgbLength = 0;
  const unsigned char* target = SrgbProfile(&srgbLength);
  // A profile that the library can't apply leaves the pixels as they were.
  wandLibrary.MagickProfileImage(wand, "icc", target, srgbLength);
}

// Where a GIF's first frame lies on the picture's logical screen.
struct Canvas {
  uint64_t width, height;
  ssize_t frameX, frameY;
};

// True for a GIF whose first frame does not cover its logical screen: every
// viewer shows that frame on the screen, where the frame does not cover it
// transparent. A frame that reaches past the screen widens it, as viewers
// do. The library reads the frame alone, with the screen as its page.
bool FrameOnCanvas(MagickWand* wand, Canvas* canvas) {
  char* format = wandLibrary.MagickGetImageFormat(wand);
  if (format == nullptr) return false;
  bool gif = strcmp(format, "GIF") == 0 || strcmp(format, "GIF87") == 0;
  wandLibrary.MagickRelinquishMemory(format);
  size_t pageWidth = 0, pageHeight = 0;
  ssize_t x = 0, y = 0;
  if (!gif || wandLibrary.MagickGetImagePage(wand, &pageWidth, &pageHeight, &x, &y) == MagickFalse) {
    return false;
  }
  if (x < 0 || y < 0) return false;
  uint64_t width = wandLibrary.MagickGetImageWidth(wand), height = wandLibrary.MagickGetImageHeight(wand);
  canvas->width = pageWidth > width + x ? pageWidth : width + x;
  canvas->height = pageHeight > height + y ? pageHeight : height + y;
  canvas->frameX = x;
  canvas->frameY = y;
  return canvas->width != width || canvas->height != height;
}

// The first frame drawn on its canvas; false when the library could not.
bool PutOnCanvas(MagickWand* wand, const Canvas& canvas) {
  PixelWand* transparent = wandLibrary.NewPixelWand();
  if (transparent == nullptr) return false;
  bool drawn = wandLibrary.PixelSetColor(transparent, "none") != MagickFalse &&
               wandLibrary.MagickSetImageBackgroundColor(wand, transparent) != MagickFalse &&
               wandLibrary.MagickExtentImage(wand, canvas.width, canvas.height, -canvas.frameX,
                                             -canvas.frameY) != MagickFalse;
  wandLibrary.DestroyPixelWand(transparent);
  return drawn;
}

// False for a picture of more pixels than this build decodes (a GIF's
// canvas counts), or wider or taller than the library's limits allow, told
// by the header alone before the library makes room for its pixels anywhere:
// not every reader asks the limits before it decodes. (The ping asks for no
// scene range: Debian's ImageMagick 6 leaks a string when it pings a PNM
// file with one.)
bool FitsTheLimits(const void* data, uint32_t dataSize, const char* readFormat) {
  MagickWand* probe = wandLibrary.NewMagickWand();
  if (probe == nullptr) return true;  // the read itself then decides
  if (readFormat != nullptr) wandLibrary.MagickSetFormat(probe, readFormat);
  bool fits = true;
  if (wandLibrary.MagickPingImageBlob(probe, data, dataSize) != MagickFalse) {
    Canvas canvas;
    if (!FrameOnCanvas(probe, &canvas)) {
      canvas.width = wandLibrary.MagickGetImageWidth(probe);
      canvas.height = wandLibrary.MagickGetImageHeight(probe);
    }
    uint64_t area = LargestPictureArea();
    uint64_t libraryArea = wandLibrary.MagickGetResourceLimit(AreaResource);
    if (libraryArea < area) area = libraryArea;
    fits = canvas.width <= wandLibrary.MagickGetResourceLimit(WidthResource) &&
           canvas.height <= wandLibrary.MagickGetResourceLimit(HeightResource) &&
           canvas.width <= area && canvas.height <= area && canvas.width * canvas.height <= area;
  }
  wandLibrary.DestroyMagickWand(probe);
  return fits;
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
  // A failure to set the format leaves the wand as it was, and the read
  // then fails as it would.
  const char* readFormat = FormatToReadAs(extensionFormat, data, dataSize);
  if (!FitsTheLimits(data, dataSize, readFormat)) return kResultFileReadError;
  if (readFormat != nullptr) wandLibrary.MagickSetFormat(wand, readFormat);
  // The host wants the first image (the first frame, the merged picture of
  // a layered file, page one): "[0]" asks the library for image 0 alone, so
  // that the coders stop after it.
  if (ScenesAreImages(data, dataSize)) wandLibrary.MagickSetFilename(wand, "[0]");
  // A read can report success and still leave an error on the wand and no
  // usable picture (a size over the limits, for one): that is a failed read.
  if (wandLibrary.MagickReadImageBlob(wand, data, dataSize) == MagickFalse ||
      wandLibrary.MagickGetExceptionType(wand) >= ErrorException) {
    return kResultFileReadError;
  }
  wandLibrary.MagickResetIterator(wand);
  Canvas canvas;
  if (FrameOnCanvas(wand, &canvas) && !PutOnCanvas(wand, canvas)) return kResultFileReadError;
  ConvertToSrgb(wand);
  if (wandLibrary.MagickSetFormat(wand, "BMP") == MagickFalse) return kResultFileReadError;
  // The plainest DIB, which every host reads: a 40-byte BITMAPINFOHEADER and
  // BI_RGB rows, never RLE8. Without alpha the writer's BMP3 form is that
  // DIB. A picture with alpha it writes as 32-bit bit fields behind a V4 or
  // V5 header, whose rows CutBmp puts under a BI_RGB header (its BMP3 form of
  // them would whiten the colour of every transparent pixel).
  wandLibrary.MagickSetCompression(wand, NoCompression);
  if (wandLibrary.MagickGetImageAlphaChannel(wand) == MagickFalse) {
    wandLibrary.MagickSetOption(wand, "bmp:format", "bmp3");
  }
  size_t blobLength = 0;
  unsigned char* blob = wandLibrary.MagickGetImageBlob(wand, &blobLength);
  if (blob == nullptr) return kResultBrokenData;
  ResultCode result = kResultBrokenData;
  // The pictures go back to the library before the blocks are taken, so
  // that a large picture's pixels and its two blocks are never all held at
  // once (a 32-bit host has 2 GiB of address space for everything).
  wandLibrary.ClearMagickWand(wand);
  DibParts parts;
  if (CutBmp(blob, blobLength, &parts)) {
    // Stored at once, so that GetPictureW finds a header block to give back
    // when the pixel block is not available.
    *bitmapInfoOut = NewBlock(parts.header, parts.headerSize);
    if (*bitmapInfoOut != nullptr) {
      *bitsOut = NewBlock(parts.pixels, parts.pixelSize);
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
