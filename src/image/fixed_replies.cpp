// GetPictureInfo and GetPreview: the picture operations that velmora answers
// with fixed replies. Neither reads a picture, the configuration or the
// library. Each is exported under its wide name too.
#include "plugin/plugin_api.h"

extern "C" ResultCode WINAPI GetPictureInfo(const void*, LONG_PTR, uint32_t flags,
                                            PictureInfo* info) {
  if (flags == 0) return kResultNotProvided;
  // Field by field: in the 64-bit layout the two bytes before textInfo are
  // the host's and stay as they were.
  info->left = 0;
  info->top = 0;
  info->width = 100;
  info->height = 100;
  info->xDensity = 96;
  info->yDensity = 96;
  info->bitDepth = 24;
  info->textInfo = nullptr;
  return kResultSuccess;
}

extern "C" ResultCode WINAPI GetPreview(const void*, LONG_PTR, uint32_t, HLOCAL*, HLOCAL*,
                                        ProgressCallback, LONG_PTR) {
  return kResultNotProvided;
}
