#include "platform/posix/native_path.h"

std::string NativePath(LPCWSTR path) {
  std::string result;
  for (size_t i = 0; path[i] != 0; ++i) {
    uint32_t unit = path[i];
    uint32_t code = unit;
    if (unit >= 0xD800 && unit < 0xDC00 && path[i + 1] >= 0xDC00 && path[i + 1] < 0xE000) {
      code = 0x10000 + ((unit - 0xD800) << 10) + (path[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      code = 0xFFFD;  // a lone surrogate names no file
    }
    if (code == '\\') code = '/';
    if (code < 0x80) {
      result += static_cast<char>(code);
    } else if (code < 0x800) {
      result += static_cast<char>(0xC0 | (code >> 6));
      result += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      result += static_cast<char>(0xE0 | (code >> 12));
      result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      result += static_cast<char>(0xF0 | (code >> 18));
      result += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (code & 0x3F));
    }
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
