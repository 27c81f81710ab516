// The extension filter: a ";"-separated list of patterns, each begun by ".",
// that the file name's extension must match; letters and other pairs that
// differ only in bit 5 compare equal.
#pragma once

#include "platform/platform.h"

bool MatchExtensionFilter(const char* filter, const char* fileName);
bool MatchExtensionFilter(const char* filter, const WCHAR* fileName);
