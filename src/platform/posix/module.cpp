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
