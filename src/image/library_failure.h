// What a failed call of the library means for the host.
#pragma once

#include "image/magick_wand.h"
#include "plugin/plugin_api.h"

// kResultOutOfMemory when the wand's error is a resource running out (the
// memory, the address space, the pixel cache's disk): the picture does not
// fit in this host now. Otherwise the result that the failed step gives.
ResultCode LibraryFailure(MagickWand* wand, ResultCode otherwise);
