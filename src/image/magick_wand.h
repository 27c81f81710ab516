// The image library's wand interface, as src/image/ alone sees it.
#pragma once

#include <wand/MagickWand.h>
