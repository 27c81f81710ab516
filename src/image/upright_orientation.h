// Photos as they were taken: a picture whose file says the camera was
// turned comes back upright.
#pragma once

#include "image/magick_wand.h"

// Turns the wand's picture upright as its Exif or TIFF orientation says (a
// HEIC or AVIF picture the library has already turned by its own boxes and
// marks upright); false when the library had no room for the turned picture.
bool TurnUpright(MagickWand* wand);

// True for the orientations whose upright picture has the width and height
// the other way round from the stored one, which a ping reports.
bool OrientationSwapsSides(OrientationType orientation);
