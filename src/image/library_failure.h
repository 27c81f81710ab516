// What a failed call of the library means for the host.
#pragma once

#include "image/magick_wand.h"
#include "image/picture_bytes.h"
#include "plugin/plugin_api.h"

// kResultOutOfMemory when the wand's error is a resource running out (the
// memory, the address space, the pixel cache's disk): the picture does not
// fit in this host now. Otherwise the result that the failed step gives.
ResultCode LibraryFailure(MagickWand* wand, ResultCode otherwise);

// A failed read: kResultOutOfMemory as above for a picture whose ping showed
// that it fits the limits (a resource that runs out for one that could not
// be pinged may be a side over them), otherwise kResultFileReadError.
ResultCode ReadFailure(MagickWand* wand, const PictureBytes& bytes);
