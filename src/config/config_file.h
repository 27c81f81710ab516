// velmora.cfg: found in "%APPDATA%\QUINDA" or beside the module, read once,
// and kept until unload; its value becomes slot 2, the extension filter.
#pragma once

#include "platform/platform.h"

// Chooses the configuration file's path into configPath (MAX_PATH units):
// the per-user file when anything of its name exists, otherwise the file
// beside the module, whether it exists or not.
void ResolveConfigPath(WCHAR* configPath);

// The filter in a configuration text that ends in a zero byte: only the
// first "=" matters; the value starts after it and the blanks that follow,
// and is cut in place at the first carriage return (a line feed is part of
// it). Null when the text has no "=".
char* CutFilterValue(char* text);

// Reads the configuration file unless one has been read. Until a file has
// been opened, every call looks for it again.
void LoadConfig();

// At unload: gives back the configuration text.
void ReleaseConfig();
