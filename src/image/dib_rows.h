// The pixel block of a DIB without a palette: the library exports each row
// straight into the host's block, so no second copy of the picture exists.
#pragma once

#include <stdint.h>

#include "image/magick_wand.h"
#include "platform/platform.h"
#include "plugin/plugin_api.h"

// Exports the wand's picture as 24-bit BGR or 32-bit BGRA rows, bottom-up,
// each padded to four bytes with zeros, into a new local block stored into
// bitsOut. When no block is available: kResultOutOfMemory, with a null
// handle stored. When the library fails to convert or export the rows:
// kResultOutOfMemory where it ran out of room, otherwise kResultBrokenData,
// storing nothing.
ResultCode NewDibRows(MagickWand* wand, uint16_t bitsPerPixel, HLOCAL* bitsOut);
