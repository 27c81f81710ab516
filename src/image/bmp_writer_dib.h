// The DIB through the library's BMP writer: the picture is written as a BMP
// file in memory, which is cut at its pixel offset into the host's two blocks.
#pragma once

#include "image/magick_wand.h"
#include "plugin/plugin_api.h"

// Stores the header block into bitmapInfoOut as soon as it is taken, so that
// the caller finds one to give back when the pixel block is not available;
// bitsOut is stored only with a block. The wand's pictures go back to the
// library before the blocks are taken.
ResultCode DibByBmpWriter(MagickWand* wand, HLOCAL* bitmapInfoOut, HLOCAL* bitsOut);
