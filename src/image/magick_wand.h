// The image library's wand interface, as src/image/ alone sees it: the
// headers of ImageMagick 7 or, where the build is given those, of 6. The
// functions and values the plug-in uses are the same in both.
#pragma once

#if __has_include(<MagickWand/MagickWand.h>)
#include <MagickWand/MagickWand.h>
#else
#include <wand/MagickWand.h>
#endif
