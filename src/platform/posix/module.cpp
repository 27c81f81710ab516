// The module's identity and its entry protocol: the load and unload hooks
// call DllMain as the Windows loader would.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/posix/native_path.h"

namespace {

// Its address lies inside this module and stands for the module's handle.
char moduleAnchor;

HINSTANCE ThisModule() { return &moduleAnchor; }

__attribute__((constructor)) void OnModuleLoad() {
  DllMain(ThisModule(), DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void OnModuleUnload() {
  DllMain(ThisModule(), DLL_PROCESS_DETACH, nullptr);
}

std::string ModulePath(HMODULE module) {
  char resolved[PATH_MAX];
  if (module == nullptr) {
    ssize_t length = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (length < 0) return std::string();
    return std::string(resolved, static_cast<size_t>(length));
  }
  Dl_info info;
  if (dladdr(module, &info) == 0 || info.dli_fname == nullptr) return std::string();
  if (realpath(info.dli_fname, resolved) == nullptr) return info.dli_fname;
  return resolved;
}

}  // namespace

// As on Windows: a path too long for the buffer is cut to size - 1 units and
// terminated, and the answer is then size.
extern "C" DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  std::u16string path = WindowsPath(ModulePath(module).c_str());
  if (size == 0 || fileName == nullptr) return 0;
  size_t count = path.size() < size ? path.size() : size - 1;
  for (size_t i = 0; i < count; ++i) fileName[i] = path[i];
  fileName[count] = 0;
  return path.size() < size ? static_cast<DWORD>(count) : size;
}

extern "C" HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  if (moduleName == nullptr) return dlopen(nullptr, RTLD_LAZY);
  // Only a library already loaded; the loader's count is given straight back,
  // as Windows does not count this handle either.
  void* library = dlopen(NativePath(moduleName).c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (library != nullptr) dlclose(library);
  return library;
}

// Only the form the plug-in uses: the library that holds an address, with the
// loader's count unchanged.
extern "C" BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleNameOrAddress, HMODULE* module) {
  if (module == nullptr) return FALSE;
  *module = nullptr;
  Dl_info info;
  if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) == 0 ||
      dladdr(moduleNameOrAddress, &info) == 0 || info.dli_fname == nullptr) {
    return FALSE;
  }
  void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return FALSE;
  dlclose(library);
  *module = library;
  return TRUE;
}

extern "C" FARPROC GetProcAddress(HMODULE module, LPCSTR procedureName) {
  if (module == nullptr || procedureName == nullptr) return nullptr;
  return reinterpret_cast<FARPROC>(dlsym(module, procedureName));
}
