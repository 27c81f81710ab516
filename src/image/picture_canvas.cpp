#include "image/picture_canvas.h"

#include <string.h>

#include "image/wand_library.h"

namespace {

// Where a GIF's first frame lies on the picture's logical screen.
struct Canvas {
  uint64_t width, height;
  ssize_t frameX, frameY;
};

// True for a GIF whose first frame does not cover its logical screen, where
// the frame does not cover it transparent. A frame that reaches past the
// screen widens it, as viewers do.
bool FrameOnCanvas(MagickWand* wand, Canvas* canvas) {
  char* format = wandLibrary.MagickGetImageFormat(wand);
  if (format == nullptr) return false;
  bool gif = strcmp(format, "GIF") == 0 || strcmp(format, "GIF87") == 0;
  wandLibrary.MagickRelinquishMemory(format);
  size_t pageWidth = 0, pageHeight = 0;
  ssize_t x = 0, y = 0;
  if (!gif || wandLibrary.MagickGetImagePage(wand, &pageWidth, &pageHeight, &x, &y) == MagickFalse) {
    return false;
  }
  if (x < 0 || y < 0) return false;
  uint64_t width = wandLibrary.MagickGetImageWidth(wand), height = wandLibrary.MagickGetImageHeight(wand);
  canvas->width = pageWidth > width + x ? pageWidth : width + x;
  canvas->height = pageHeight > height + y ? pageHeight : height + y;
  canvas->frameX = x;
  canvas->frameY = y;
  return canvas->width != width || canvas->height != height;
}

}  // namespace

void CanvasSize(MagickWand* wand, uint64_t* width, uint64_t* height) {
  Canvas canvas;
  if (!FrameOnCanvas(wand, &canvas)) {
    canvas.width = wandLibrary.MagickGetImageWidth(wand);
    canvas.height = wandLibrary.MagickGetImageHeight(wand);
  }
  *width = canvas.width;
  *height = canvas.height;
}

bool PutFirstFrameOnCanvas(MagickWand* wand) {
  Canvas canvas;
  if (!FrameOnCanvas(wand, &canvas)) return true;
  PixelWand* transparent = wandLibrary.NewPixelWand();
  if (transparent == nullptr) return false;
  bool drawn = wandLibrary.PixelSetColor(transparent, "none") != MagickFalse &&
               wandLibrary.MagickSetImageBackgroundColor(wand, transparent) != MagickFalse &&
               wandLibrary.MagickExtentImage(wand, canvas.width, canvas.height, -canvas.frameX,
                                             -canvas.frameY) != MagickFalse;
  wandLibrary.DestroyPixelWand(transparent);
  return drawn;
}
