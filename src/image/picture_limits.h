// The limits on a picture's size, told by a ping of its header before the
// library makes room for its pixels anywhere: not every reader asks the
// limits before it decodes.
#pragma once

#include <stdint.h>

#include "image/magick_wand.h"
#include "image/picture_bytes.h"

// Pings the bytes into the wand as the record says; false when the library
// can't ping them.
bool PingPicture(MagickWand* wand, const PictureBytes& bytes);

// Pings the first image of the bytes into the wand, alone where the signature
// names their format; false when the library can't ping them.
bool PingFirstPicture(MagickWand* wand, const PictureBytes& bytes);

// False for a picture of more pixels than this build decodes, or wider or
// taller than the library's limits allow.
bool SizeFitsTheLimits(uint64_t width, uint64_t height);

// False for bytes whose ping shows a picture (a GIF's screen counts) that
// does not fit; true where they can't be pinged, and the read then decides.
// Records the pinged size in bytes.
bool PictureFitsTheLimits(PictureBytes* bytes);
