/*
 * Judges a picture's embedded ICC profile by its description text, not its bytes, and has the
 * library convert the pixels unless that text names sRGB.
 */
#include "image/colour_to_srgb.h"

#include <string.h>

#include "image/srgb_profile.h"
#include "image/wand_library.h"

bool HasProfileOtherThanSrgb(MagickWand* wand) {
  size_t length = 0;
  unsigned char* embedded = wandLibrary.MagickGetImageProfile(wand, "icc", &length);
  if (embedded == nullptr) return false;
  wandLibrary.MagickRelinquishMemory(embedded);
  if (length == 0) return false;
  char* description = wandLibrary.MagickGetImageProperty(wand, "icc:description");
  // The match is case-sensitive, and a profile without a description counts as not sRGB.
  bool srgb = description != nullptr && strstr(description, "sRGB") != nullptr;
  if (description != nullptr) wandLibrary.MagickRelinquishMemory(description);
  return !srgb;
}

void ConvertToSrgb(MagickWand* wand) {
  // Without an embedded profile, MagickProfileImage would only attach the target, converting
  // nothing.
  if (!HasProfileOtherThanSrgb(wand)) return;
  size_t srgbLength = 0;
  const unsigned char* target = SrgbProfile(&srgbLength);
  wandLibrary.MagickProfileImage(wand, "icc", target, srgbLength);
}
