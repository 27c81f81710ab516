#include "image/dib_header.h"

#include "image/wand_library.h"

namespace {

const size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
const uint32_t kBiRgb = 0;
const uint32_t kPixelsPerMeterAt75Dpi = 75 * 39;

void Put16(unsigned char* bytes, uint32_t value) {
  bytes[0] = static_cast<unsigned char>(value);
  bytes[1] = static_cast<unsigned char>(value >> 8);
}

void Put32(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// A density in pixels a metre, worked out and truncated as the BMP writer
// does (a density without units counts as one an inch); one that no 32-bit
// field holds is no density at all.
uint32_t PixelsPerMeter(double density, bool perCentimeter) {
  double perMeter = perCentimeter ? 100.0 * density : 100.0 * density / 2.54;
  return perMeter >= 0 && perMeter < 4294967296.0 ? static_cast<uint32_t>(perMeter) : 0;
}

}  // namespace

uint32_t DibRowSize(uint64_t width, uint16_t bitsPerPixel) {
  uint64_t size = (width * bitsPerPixel + 31) / 32 * 4;
  return size <= 0xFFFFFFFFu ? static_cast<uint32_t>(size) : 0;
}

void DibPixelsPerMeter(MagickWand* wand, uint32_t* xPerMeter, uint32_t* yPerMeter) {
  double x = 0, y = 0;
  *xPerMeter = kPixelsPerMeterAt75Dpi;
  *yPerMeter = kPixelsPerMeterAt75Dpi;
  if (wandLibrary.MagickGetImageResolution(wand, &x, &y) != MagickFalse) {
    bool perCentimeter = wandLibrary.MagickGetImageUnits(wand) == PixelsPerCentimeterResolution;
    *xPerMeter = PixelsPerMeter(x, perCentimeter);
    *yPerMeter = PixelsPerMeter(y, perCentimeter);
  }
}

HLOCAL NewDibHeader(MagickWand* wand, uint16_t bitsPerPixel) {
  unsigned char* header =
      static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, kInfoHeaderSize));
  if (header == nullptr) return nullptr;
  uint64_t width = wandLibrary.MagickGetImageWidth(wand), height = wandLibrary.MagickGetImageHeight(wand);
  Put32(header, kInfoHeaderSize);
  Put32(header + 4, static_cast<uint32_t>(width));
  Put32(header + 8, static_cast<uint32_t>(height));  // positive: the rows go bottom-up
  Put16(header + 12, 1);                             // planes
  Put16(header + 14, bitsPerPixel);
  Put32(header + 16, kBiRgb);
  Put32(header + 20, static_cast<uint32_t>(DibRowSize(width, bitsPerPixel) * height));
  uint32_t xPerMeter = 0, yPerMeter = 0;
  DibPixelsPerMeter(wand, &xPerMeter, &yPerMeter);
  Put32(header + 24, xPerMeter);
  Put32(header + 28, yPerMeter);
  // No colours used or important: a DIB of 24 or 32 bits has no palette.
  return header;
}
