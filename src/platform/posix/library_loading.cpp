// Loading a library at run time and finding a function in it.
#include <dlfcn.h>

#include "platform/posix/native_path.h"

// A name with a "\" or "/" is a path and loads that file alone; a bare name
// goes through the loader's standard search. The library is never unloaded:
// there is no FreeLibrary, as the plug-in keeps what it loads until the
// process ends. Where a library's own dependencies are found is the loader's
// and the library's affair (its run path), whatever the flags say.
extern "C" HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
  (void)flags;
  if (fileName == nullptr || file != nullptr) return nullptr;
  return dlopen(NativePath(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
}

extern "C" FARPROC GetProcAddress(HMODULE module, LPCSTR procedureName) {
  if (module == nullptr || procedureName == nullptr) return nullptr;
  return reinterpret_cast<FARPROC>(dlsym(module, procedureName));
}
