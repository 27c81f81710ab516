#include "image/picture_limits.h"

#include <string.h>

#include "image/picture_canvas.h"
#include "image/security_policy.h"
#include "image/wand_library.h"

namespace {

// The formats that the PNM reader reads: Debian's ImageMagick 6 leaks a
// string when it pings one of them with a scene range.
bool IsPnm(const char* format) {
  static const char* const kPnm[] = {"PNM", "PBM", "PGM", "PPM", "PAM", "PFM"};
  for (const char* pnm : kPnm) {
    if (strcmp(format, pnm) == 0) return true;
  }
  return false;
}

}  // namespace

bool PingPicture(MagickWand* wand, const PictureBytes& bytes) {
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

bool PingFirstPicture(MagickWand* wand, const PictureBytes& bytes) {
  // The first image alone, as the read takes it: some readers (BMP) read
  // every pixel of a ping that asks for no scene range, and stop after the
  // size with one. Only bytes that the signature names get one.
  if (bytes.scenesAreImages && bytes.signatureFormat != nullptr && !IsPnm(bytes.signatureFormat)) {
    wandLibrary.MagickSetFilename(wand, "[0]");
  }
  return PingPicture(wand, bytes);
}

bool PictureFitsTheLimits(PictureBytes* bytes) {
  MagickWand* probe = wandLibrary.NewMagickWand();
  if (probe == nullptr) return true;  // the read itself then decides
  bytes->pinged = PingFirstPicture(probe, *bytes);
  if (bytes->pinged) CanvasSize(probe, &bytes->width, &bytes->height);
  wandLibrary.DestroyMagickWand(probe);
  return !bytes->pinged || SizeFitsTheLimits(bytes->width, bytes->height);
}
