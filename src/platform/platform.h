// The wall between the plug-in and the operating system.
//
// The subsystems call the few kernel services they need by their Win32 names
// and include nothing else of the system. On Windows those are the real API;
// elsewhere src/platform/posix/ provides them with the Win32 behaviour that
// the plug-in relies on. This header is the only place that asks which system
// it is built for, besides floating_point.cpp, whose x87 precision is each
// system's own.
#pragma once

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
// A UTF-16 literal of the platform's WCHAR type.
#  define WIDE(text) L##text
#else
#  include "platform/posix/win32_services.h"
#  define WIDE(text) u##text
#endif

static_assert(sizeof(WCHAR) == 2, "WCHAR is one UTF-16 unit on every platform");
