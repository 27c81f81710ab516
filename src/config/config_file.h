// velmora.cfg: found in "%APPDATA%\QUINDA" or beside the module, read once,
// and kept until unload; its value becomes the extension filter, slot 2 of
// the information query. The configuration's state lives here alone: callers
// ask for it through these functions.
#pragma once

#include "platform/platform.h"

// Reads the configuration file unless one has been read, and answers whether
// one has. Until a file has been opened, every call looks for it again; once
// one has, the file is never read again. Any number of threads may call it.
bool EnsureConfigLoaded();

// The extension filter in force: "*.*" until a configuration file supplies a
// value, then that value, inside the configuration's text.
const char* CurrentExtensionFilter();

// At unload: gives back the configuration's text.
void ReleaseConfig();

// Chooses the configuration file's path into configPath (MAX_PATH units):
// the per-user file when anything of its name exists, otherwise the file
// beside the module when anything of its name exists, otherwise an empty
// text. The module's path and %APPDATA% are taken at the first call and kept
// until unload, so each later call costs one or two attribute queries. The
// caller holds the configuration's lock.
void ResolveConfigPath(WCHAR* configPath);

// The filter in a configuration text that ends in a zero byte: only the
// first "=" matters; the value starts after it and the blanks that follow,
// and is cut in place at the first carriage return (a line feed is part of
// it). Null when the text has no "=".
char* CutFilterValue(char* text);
