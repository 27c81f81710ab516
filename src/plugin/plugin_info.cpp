// GetPluginInfo and GetPluginInfoW: the four texts of the information query.
#include <string.h>

#include "config/config_file.h"
#include "plugin/plugin_api.h"

namespace {

enum PluginInfoSlot {
  kApiVersionSlot = 0,
  kPluginNameSlot = 1,
  kExtensionFilterSlot = 2,
  kFormatNameSlot = 3,
  kPluginInfoSlots = 4,
};

// The information texts. The name is 48 bytes, well inside the 80 that the
// wide query reads. Slot 2, the extension filter, is the configuration's.
const char* const PluginInfoTable[kPluginInfoSlots] = {
    "00IN",
    "ImageMagick DLL Plug-in Version 1.0 2026 velmora",
    nullptr,
    "ImageMagick",
};

// The wide query reads every slot through a buffer of this many bytes.
const int32_t kConversionBytes = 80;

}  // namespace

extern "C" int32_t WINAPI GetPluginInfo(int32_t index, char* buffer, int32_t bufferLength) {
  if (bufferLength < 1) return 0;
  // Taken unsigned, every negative index is out of range too.
  if (static_cast<uint32_t>(index) >= kPluginInfoSlots) {
    buffer[0] = 0;
    return 0;
  }
  const char* text;
  if (index == kExtensionFilterSlot) {
    EnsureConfigLoaded();
    text = CurrentExtensionFilter();
  } else {
    text = PluginInfoTable[index];
  }
  size_t length = strlen(text);
  if (length >= static_cast<size_t>(bufferLength)) length = static_cast<size_t>(bufferLength) - 1;
  memcpy(buffer, text, length);
  buffer[length] = 0;
  return static_cast<int32_t>(length);
}

extern "C" int32_t WINAPI GetPluginInfoW(int32_t index, WCHAR* buffer, int32_t bufferLength) {
  if (bufferLength < 1) return 0;
  char text[kConversionBytes];
  GetPluginInfo(index, text, kConversionBytes);
  // A text too long for the host's buffer fails to convert; what the
  // conversion left there is cut by the terminator below.
  MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, buffer, bufferLength);
  buffer[bufferLength - 1] = 0;
  int32_t length = 0;
  while (buffer[length] != 0) ++length;
  return length;
}
