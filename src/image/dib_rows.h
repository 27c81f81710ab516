// The pixel block of a DIB without a palette: the library exports each row
// straight into the host's block, so no second copy of the picture exists.
#pragma once

#include <stdint.h>

#include "image/magick_wand.h"
#include "platform/platform.h"
#include "plugin/plugin_api.h"

// Exports the wand's picture as 24-bit BGR or 32-bit BGRA rows, bottom-up,
// each padded to four bytes with zeros, into a new local block stored into
// bitsOut. kResultOutOfMemory, with a null handle stored, when no block is
// available; kResultBrokenData, storing nothing, when the library could not
// export the rows.
ResultCode NewDibRows(MagickWand* wand, uint16_t bitsPerPixel, HLOCAL* bitsOut);
