// GetPictureInfo and GetPreview: the picture operations that velmora answers
// with fixed replies. Neither reads a picture, the configuration or the
// library. Each is exported under its wide name too.
#include "plugin/plugin_api.h"

// Never provided: a record that describes no picture would mislead a host
// into sizing a window or a thumbnail wrongly. Hosts learn the size from
// GetPicture's header block, as they must for file names anyway.
extern "C" ResultCode WINAPI GetPictureInfo(const void*, LONG_PTR, uint32_t, PictureInfo*) {
  return kResultNotProvided;
}

extern "C" ResultCode WINAPI GetPreview(const void*, LONG_PTR, uint32_t, HLOCAL*, HLOCAL*,
                                        ProgressCallback, LONG_PTR) {
  return kResultNotProvided;
}
