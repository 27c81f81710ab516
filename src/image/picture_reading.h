// The read of a call's bytes into a wand: the first image alone.
#pragma once

#include "image/magick_wand.h"
#include "image/picture_bytes.h"

// False when the library could not read a usable picture.
bool ReadFirstPicture(MagickWand* wand, const PictureBytes& bytes);
