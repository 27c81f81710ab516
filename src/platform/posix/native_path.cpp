#include "platform/posix/native_path.h"

#include "platform/utf_text.h"

std::string NativePath(LPCWSTR path) {
  std::string result;
  // The terminator stands as the unit after the last one.
  for (size_t i = 0; path[i] != 0;) {
    char32_t code;
    // A lone surrogate names no file: it becomes U+FFFD.
    i += DecodeUtf16(path[i], path[i + 1], &code);
    if (code == '\\') code = '/';
    char bytes[4];
    result.append(bytes, EncodeUtf8(code, bytes));
  }
  return result;
}

std::u16string WindowsPath(const char* path) {
  std::u16string result;
  int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (length <= 0) return result;
  result.resize(static_cast<size_t>(length));
  MultiByteToWideChar(CP_ACP, 0, path, -1, result.data(), length);
  result.pop_back();  // the terminator that the conversion counted
  for (char16_t& unit : result) {
    if (unit == u'/') unit = u'\\';
  }
  return result;
}
