// A picture file's contents, read whole for the library, which pings and
// decodes from memory.
#pragma once

#include "platform/platform.h"
#include "plugin/plugin_api.h"

// The contents in a process-heap buffer with the zero tail after them, which
// the caller frees with HeapFree; the file is closed on return. 6 when the
// file can't be opened or read, 4 when it is too large for a buffer or no
// buffer is available; on either no buffer is left.
ResultCode ReadPictureFile(const WCHAR* fileName, unsigned char** buffer, DWORD* bytesRead);

// The ANSI exports' file name as the wide ones take it, converted by the
// system's code page. A name too long for the buffer is passed on as the
// conversion left it, cut at its end.
void WidePictureFileName(const char* ansiName, WCHAR (&wideName)[MAX_PATH]);
