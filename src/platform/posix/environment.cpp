// ExpandEnvironmentStringsW: each %NAME% of a set variable is replaced by its
// value; any other text, an unset %NAME% too, stays as it is. The only
// variable the plug-in expands names a folder, so its value is shown as a
// Windows path like every other path here.
#include <stdlib.h>

#include <string>

#include "platform/posix/native_path.h"

namespace {

std::u16string Expand(LPCWSTR source) {
  std::u16string result;
  for (size_t i = 0; source[i] != 0; ++i) {
    if (source[i] == u'%') {
      size_t end = i + 1;
      while (source[end] != 0 && source[end] != u'%') ++end;
      if (source[end] == u'%' && end > i + 1) {
        std::u16string wideName(source + i + 1, source + end);
        std::string name = NativePath(wideName.c_str());
        if (const char* value = getenv(name.c_str())) {
          result += WindowsPath(value);
          i = end;
          continue;
        }
      }
    }
    result += source[i];
  }
  return result;
}

}  // namespace

// Answers the room needed, terminator included; when that exceeds size, what
// fits is written, terminated, as a partial text the caller must not use.
extern "C" DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
  if (source == nullptr) return 0;
  std::u16string expanded = Expand(source);
  DWORD needed = static_cast<DWORD>(expanded.size() + 1);
  if (destination != nullptr && size > 0) {
    size_t count = expanded.size() < size ? expanded.size() : size - 1;
    for (size_t i = 0; i < count; ++i) destination[i] = expanded[i];
    destination[count] = 0;
  }
  return needed;
}
