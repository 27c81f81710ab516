#include "image/dib_rows.h"

#include "image/dib_header.h"
#include "image/library_failure.h"
#include "image/wand_library.h"

namespace {

// The colourspaces whose channels the BMP writer takes as red, green and
// blue as they are; a picture in any other goes to sRGB first, as there.
bool ChannelsAreRgb(ColorspaceType colorspace) {
  return colorspace == sRGBColorspace || colorspace == RGBColorspace ||
         colorspace == scRGBColorspace || colorspace == TransparentColorspace ||
         colorspace == GRAYColorspace || colorspace == LinearGRAYColorspace;
}

}  // namespace

ResultCode NewDibRows(MagickWand* wand, uint16_t bitsPerPixel, HLOCAL* bitsOut) {
  if (!ChannelsAreRgb(wandLibrary.MagickGetImageColorspace(wand)) &&
      wandLibrary.MagickTransformImageColorspace(wand, sRGBColorspace) == MagickFalse) {
    return LibraryFailure(wand, kResultBrokenData);
  }
  uint64_t width = wandLibrary.MagickGetImageWidth(wand), height = wandLibrary.MagickGetImageHeight(wand);
  uint64_t rowSize = DibRowSize(width, bitsPerPixel);
  uint64_t size = rowSize * height;
  if (rowSize == 0 || height == 0 || size / height != rowSize || size != static_cast<SIZE_T>(size)) {
    return kResultOutOfMemory;
  }
  // Zeroed, so the padding after each row is zero: the export fills the rest.
  unsigned char* pixels =
      static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, static_cast<SIZE_T>(size)));
  if (pixels == nullptr) {
    *bitsOut = nullptr;
    return kResultOutOfMemory;
  }
  const char* map = bitsPerPixel == 32 ? "BGRA" : "BGR";
  // Row by row, each into its place from the block's end: a DIB's first row
  // is the picture's last.
  for (uint64_t y = 0; y < height; ++y) {
    unsigned char* row = pixels + (height - 1 - y) * rowSize;
    if (wandLibrary.MagickExportImagePixels(wand, 0, static_cast<ssize_t>(y), width, 1, map,
                                            CharPixel, row) == MagickFalse) {
      LocalFree(pixels);
      return LibraryFailure(wand, kResultBrokenData);
    }
  }
  *bitsOut = pixels;
  return kResultSuccess;
}
