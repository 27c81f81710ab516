// Gives a wand back to the library on every path out of the function that
// made it.
#pragma once

#include "image/wand_library.h"

struct WandGuard {
  explicit WandGuard(MagickWand* wand) : wand(wand) {}
  ~WandGuard() {
    if (wand != nullptr) wandLibrary.DestroyMagickWand(wand);
  }
  WandGuard(const WandGuard&) = delete;
  WandGuard& operator=(const WandGuard&) = delete;

  MagickWand* wand;
};
