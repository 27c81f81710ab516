// A GIF's first frame on its logical screen: every viewer shows that frame
// on the screen, and the library reads the frame alone, with the screen as
// its page.
#pragma once

#include <stdint.h>

#include "image/magick_wand.h"

// The size of what the host gets of the wand's picture: a GIF's screen, where
// its first frame does not cover it, or the picture's own size. Works on a
// pinged wand too.
void CanvasSize(MagickWand* wand, uint64_t* width, uint64_t* height);

// Draws a GIF's first frame on its screen where the frame does not cover it,
// transparent around it; false when the library could not.
bool PutFirstFrameOnCanvas(MagickWand* wand);
