#include "image/picture_limits.h"

#include "image/picture_canvas.h"
#include "image/security_policy.h"
#include "image/wand_library.h"

bool PingPicture(MagickWand* wand, const PictureBytes& bytes) {
  // No scene range: Debian's ImageMagick 6 leaks a string when it pings a
  // PNM file with one.
  if (bytes.readFormat != nullptr) wandLibrary.MagickSetFormat(wand, bytes.readFormat);
  return wandLibrary.MagickPingImageBlob(wand, bytes.data, bytes.size) != MagickFalse;
}

bool SizeFitsTheLimits(uint64_t width, uint64_t height) {
  uint64_t area = LargestPictureArea();
  uint64_t libraryArea = wandLibrary.MagickGetResourceLimit(AreaResource);
  if (libraryArea < area) area = libraryArea;
  return width <= wandLibrary.MagickGetResourceLimit(WidthResource) &&
         height <= wandLibrary.MagickGetResourceLimit(HeightResource) && width <= area &&
         height <= area && width * height <= area;
}

bool PictureFitsTheLimits(PictureBytes* bytes) {
  MagickWand* probe = wandLibrary.NewMagickWand();
  if (probe == nullptr) return true;  // the read itself then decides
  bytes->pinged = PingPicture(probe, *bytes);
  if (bytes->pinged) CanvasSize(probe, &bytes->width, &bytes->height);
  wandLibrary.DestroyMagickWand(probe);
  return !bytes->pinged || SizeFitsTheLimits(bytes->width, bytes->height);
}
