#include "image/colour_to_srgb.h"

#include <string.h>

#include "image/srgb_profile.h"
#include "image/wand_library.h"

void ConvertToSrgb(MagickWand* wand) {
  size_t length = 0;
  unsigned char* embedded = wandLibrary.MagickGetImageProfile(wand, "icc", &length);
  if (embedded == nullptr) return;
  wandLibrary.MagickRelinquishMemory(embedded);
  if (length == 0) return;
  char* description = wandLibrary.MagickGetImageProperty(wand, "icc:description");
  bool srgb = description != nullptr && strstr(description, "sRGB") != nullptr;
  if (description != nullptr) wandLibrary.MagickRelinquishMemory(description);
  if (srgb) return;
  size_t srgbLength = 0;
  const unsigned char* target = SrgbProfile(&srgbLength);
  wandLibrary.MagickProfileImage(wand, "icc", target, srgbLength);
}
