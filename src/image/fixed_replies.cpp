// GetPreview: the picture operation that velmora answers with a fixed reply.
// It reads no picture, no configuration and no library, and is exported under
// its wide name too.
#include "plugin/plugin_api.h"

extern "C" ResultCode WINAPI GetPreview(const void*, LONG_PTR, uint32_t, HLOCAL*, HLOCAL*,
                                        ProgressCallback, LONG_PTR) {
  return kResultNotProvided;
}
