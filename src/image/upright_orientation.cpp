#include "image/upright_orientation.h"

#include <string.h>

#include "image/wand_library.h"

namespace {

// ImageMagick 6's Targa reader turns the rows itself and still reports the
// orientation it turned them from (7's reports them upright): a Targa
// picture comes from the library as it is shown.
bool AlreadyTurned(MagickWand* wand) {
  char* format = wandLibrary.MagickGetImageFormat(wand);
  if (format == nullptr) return false;
  static const char* const kTargaNames[] = {"TGA", "ICB", "VDA", "VST"};
  bool targa = false;
  for (const char* name : kTargaNames) targa = targa || strcmp(format, name) == 0;
  wandLibrary.MagickRelinquishMemory(format);
  return targa;
}

}  // namespace

bool TurnUpright(MagickWand* wand) {
  OrientationType orientation = wandLibrary.MagickGetImageOrientation(wand);
  // Upright already: the library would only copy the picture.
  if (orientation == UndefinedOrientation || orientation == TopLeftOrientation) return true;
  if (AlreadyTurned(wand)) return true;
  return wandLibrary.MagickAutoOrientImage(wand) != MagickFalse;
}

bool OrientationSwapsSides(OrientationType orientation) {
  switch (orientation) {
    case LeftTopOrientation:
    case RightTopOrientation:
    case RightBottomOrientation:
    case LeftBottomOrientation:
      return true;
    default:
      return false;
  }
}
