// The form of the DIB that the host gets of a picture, decided from the
// wand's facts alone, as the library's BMP writer decides it: works on a
// pinged wand too, whose pixels were never read.
#pragma once

#include <stdint.h>

#include "image/magick_wand.h"

// 1, 4 or 8 for a picture of at most 2, 16 or 256 colours in a colour map
// and no alpha (a palette DIB); 32 for a picture with alpha, which goes in
// each pixel's fourth byte; 24 for the rest.
uint16_t DibBitsPerPixel(MagickWand* wand);

// True for the palette forms.
inline bool IsPaletteForm(uint16_t bitsPerPixel) { return bitsPerPixel <= 8; }
