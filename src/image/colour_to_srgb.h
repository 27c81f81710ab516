// Colours right on a host without colour management.
#pragma once

#include "image/magick_wand.h"

// A picture with a colour profile other than sRGB goes to sRGB through the
// library's colour management; a picture without one, or with an sRGB one,
// stays as it is, and so does one whose profile the library can't apply.
// The profile itself goes nowhere: a plain DIB has no room for it.
void ConvertToSrgb(MagickWand* wand);

// Whether ConvertToSrgb converts the picture: it has a colour profile, and
// not an sRGB one.
bool HasProfileOtherThanSrgb(MagickWand* wand);
