// What every plug-in of the tool's tests does alike: text slots copied as a
// host asks for them, a file opened by its wide name, the first bytes read
// from a host's open handle.
#pragma once

#include <stdio.h>

#include <string>

#include "plugin/plugin_api.h"

#if !defined(_WIN32)
#  include <unistd.h>
#endif

// The text into a buffer of `length` characters, cut to fit and always
// terminated; the count of characters copied.
template <typename Character>
int32_t CopySlot(const char* text, Character* buffer, int32_t length) {
  if (length < 1) return 0;
  int32_t count = 0;
  for (; text[count] != 0 && count < length - 1; ++count) buffer[count] = static_cast<Character>(text[count]);
  buffer[count] = 0;
  return count;
}

inline FILE* OpenWide(const WCHAR* name) {
#if defined(_WIN32)
  return _wfopen(reinterpret_cast<const wchar_t*>(name), L"rb");
#else
  std::string narrow;
  for (; *name != 0; ++name) {
    if (*name > 0x7F) return nullptr;
    narrow.push_back(static_cast<char>(*name));
  }
  return fopen(narrow.c_str(), "rb");
#endif
}

// Up to `size` bytes from the handle's position; false when the read fails.
inline bool ReadFromHandle(UINT_PTR handle, unsigned char* bytes, size_t size, size_t* count) {
#if defined(_WIN32)
  DWORD read = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle), bytes, static_cast<DWORD>(size), &read, nullptr)) return false;
#else
  ssize_t read = ::read(static_cast<int>(handle), bytes, size);
  if (read < 0) return false;
#endif
  *count = static_cast<size_t>(read);
  return true;
}
