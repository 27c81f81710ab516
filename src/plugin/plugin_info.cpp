// GetPluginInfo and GetPluginInfoW: the four texts of the information query.
#include <string.h>

#include "config/config_file.h"
#include "plugin/module_state.h"
#include "plugin/plugin_api.h"

namespace {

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
    if (moduleState.configText.load(std::memory_order_acquire) == nullptr) LoadConfig();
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
