// IsSupported, IsSupportedW and ProbeHeader: the acceptance check. A name
// must pass the extension filter when a configuration file is loaded; the
// file's first 2048 bytes must then be identified by the library, by their
// content or, where that names no format, as the format the name picks.
#include <string.h>

#include "config/config_file.h"
#include "config/extension_filter.h"
#include "image/format_by_extension.h"
#include "image/format_signature.h"
#include "image/image_library.h"
#include "image/wand_library.h"
#include "platform/floating_point.h"
#include "plugin/plugin_api.h"

namespace {

const DWORD kProbeLength = 2048;
// Values below this are open handles; anything else is an address.
const UINT_PTR kFirstAddress = 0x10000;

int32_t ProbeHeader(UINT_PTR headerSource, const ExtensionFormat* extensionFormat) {
  // Zero where the read left bytes unfilled: no stack contents reach the library.
  unsigned char header[kProbeLength];
  const void* data = reinterpret_cast<const void*>(headerSource);
  if (headerSource < kFirstAddress) {
    memset(header, 0, sizeof header);
    DWORD bytesRead = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(headerSource), header, kProbeLength, &bytesRead,
                  nullptr)) {
      return 0;
    }
    data = header;
  }
  EnsureImageLibrary();
  // Bytes whose signature names a format that the library decodes are
  // accepted whatever a ping of them says (some readers look past the first
  // 2048 bytes and fail it although GetPicture decodes the whole file), so
  // the table, which runs no reader, is asked first.
  if (SignatureNamesDecodableFormat(data, kProbeLength)) return 1;
  // Bytes of no signature whose name picks a format: either ping accepts
  // them, and the picked format's is the one that usually does.
  if (AcceptedAsFormatByExtension(extensionFormat, data, kProbeLength)) return 1;
  MagickWand* wand = wandLibrary.NewMagickWand();
  if (wand == nullptr) return 0;
  int32_t answer = wandLibrary.MagickPingImageBlob(wand, data, kProbeLength) != MagickFalse ? 1 : 0;
  wandLibrary.DestroyMagickWand(wand);
  return answer;
}

}  // namespace

extern "C" int32_t WINAPI IsSupportedW(const WCHAR* fileName, UINT_PTR headerSource) {
  LibraryFloatingPoint libraryFloatingPoint;
  if (fileName != nullptr && EnsureConfigLoaded() &&
      !MatchExtensionFilter(CurrentExtensionFilter(), fileName)) {
    return 0;
  }
  return ProbeHeader(headerSource, FormatByExtension(fileName));
}

// The ANSI name is filtered here, never converted: the probe neither filters
// again nor looks for the configuration.
extern "C" int32_t WINAPI IsSupported(const char* fileName, UINT_PTR headerSource) {
  LibraryFloatingPoint libraryFloatingPoint;
  if (fileName != nullptr && EnsureConfigLoaded() &&
      !MatchExtensionFilter(CurrentExtensionFilter(), fileName)) {
    return 0;
  }
  return ProbeHeader(headerSource, FormatByExtension(fileName));
}
