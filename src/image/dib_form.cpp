#include "image/dib_form.h"

#include "image/wand_library.h"

namespace {

// Whether the colour map holds an entry at this index; asking past its end
// leaves an error on the wand, which is cleared.
bool HasColormapEntry(MagickWand* wand, PixelWand* colour, size_t index) {
  if (wandLibrary.MagickGetImageColormapColor(wand, index, colour) != MagickFalse) return true;
  wandLibrary.MagickClearException(wand);
  return false;
}

}  // namespace

uint16_t DibBitsPerPixel(MagickWand* wand) {
  if (wandLibrary.MagickGetImageAlphaChannel(wand) != MagickFalse) return 32;
  // The wand tells a colour map's size only by the entries it has.
  PixelWand* colour = wandLibrary.NewPixelWand();
  if (colour == nullptr) return 24;
  uint16_t bits = 24;
  if (HasColormapEntry(wand, colour, 0) && !HasColormapEntry(wand, colour, 256)) {
    bits = !HasColormapEntry(wand, colour, 2) ? 1 : !HasColormapEntry(wand, colour, 16) ? 4 : 8;
  }
  wandLibrary.DestroyPixelWand(colour);
  return bits;
}
