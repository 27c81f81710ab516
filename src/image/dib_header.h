// The header block of a DIB whose rows velmora writes itself: a 40-byte
// BITMAPINFOHEADER, BI_RGB, bottom-up, as the library's BMP writer fills it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "image/magick_wand.h"
#include "platform/platform.h"

// The bytes of one row, padded to a multiple of four; 0 where a row of that
// width would not fit in 32 bits.
uint32_t DibRowSize(uint64_t width, uint16_t bitsPerPixel);

// The density that the header gives the wand's picture, in pixels a metre;
// works on a pinged wand too.
void DibPixelsPerMeter(MagickWand* wand, uint32_t* xPerMeter, uint32_t* yPerMeter);

// A new zeroed local block holding the header for the wand's picture in a
// form without a palette (24 or 32 bits); null when no block is available.
HLOCAL NewDibHeader(MagickWand* wand, uint16_t bitsPerPixel);
