#include "image/picture_reading.h"

#include "image/wand_library.h"

bool ReadFirstPicture(MagickWand* wand, const PictureBytes& bytes) {
  // A failure to set the format leaves the wand as it was, and the read
  // then fails as it would.
  if (bytes.readFormat != nullptr) wandLibrary.MagickSetFormat(wand, bytes.readFormat);
  // The host wants the first image (the first frame, the merged picture of
  // a layered file, page one): "[0]" asks the library for image 0 alone, so
  // that the coders stop after it.
  if (bytes.scenesAreImages) wandLibrary.MagickSetFilename(wand, "[0]");
  // A camera raw develops through LibRaw's PPG demosaic: as close to the
  // scene as its default AHD, in half the time. (Only the raw reader reads
  // this option.)
  wandLibrary.MagickSetOption(wand, "dng:interpolation-quality", "2");
  // A read can report success and still leave an error on the wand and no
  // usable picture (a size over the limits, for one): that is a failed read.
  if (wandLibrary.MagickReadImageBlob(wand, bytes.data, bytes.size) == MagickFalse ||
      wandLibrary.MagickGetExceptionType(wand) >= ErrorException) {
    return false;
  }
  wandLibrary.MagickResetIterator(wand);
  return true;
}
