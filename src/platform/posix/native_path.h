// Conversions between the plug-in's Windows-style wide paths and the
// system's UTF-8 paths, shared by the file and module services.
#pragma once

#include <string>

#include "platform/posix/win32_services.h"

// The UTF-8 form of a wide path, with every "\" taken as "/".
std::string NativePath(LPCWSTR path);

// The wide form of a UTF-8 path, with every "/" shown as "\".
std::u16string WindowsPath(const char* path);
