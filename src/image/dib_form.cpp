#include "image/dib_form.h"

#include "image/wand_library.h"

uint16_t DibBitsPerPixel(MagickWand* wand) {
  if (wandLibrary.MagickGetImageAlphaChannel(wand) != MagickFalse) return 32;
  // The facts that the library's BMP writer decides by: a picture kept as
  // indexes into at most 256 colours gets a palette. A reader's ping can set
  // them before it makes the colour map itself (a Targa's), or make a colour
  // map for a picture of direct colours (a 24-bit PCX's).
  const Image* image = wandLibrary.GetImageFromMagickWand(wand);
  if (image == nullptr || image->storage_class != PseudoClass || image->colors > 256) return 24;
  return image->colors <= 2 ? 1 : image->colors <= 16 ? 4 : 8;
}
