// The module's identity and its entry protocol: the load and unload hooks
// call DllMain as the Windows loader would.
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>

#include "platform/posix/native_path.h"

namespace {

// Its address lies inside this module and stands for the module's handle.
char moduleAnchor;

HINSTANCE ThisModule() { return &moduleAnchor; }

// Set by the exit handler of this module's one static object. A process
// that exits runs the exit handlers before any module's destructor; an
// unload runs this module's destructor first and its handlers after it.
bool processExiting = false;

struct ExitWatch {
  ~ExitWatch() { processExiting = true; }
} exitWatch;

__attribute__((constructor)) void OnModuleLoad() {
  DllMain(ThisModule(), DLL_PROCESS_ATTACH, nullptr);
}

// As the Windows loader tells a module that its process ends: a reserved
// argument that is not null.
__attribute__((destructor)) void OnModuleUnload() {
  DllMain(ThisModule(), DLL_PROCESS_DETACH, processExiting ? &moduleAnchor : nullptr);
}

// Both kinds of handle that this layer hands out: the module's own, an
// address inside it, and a library's loader handle. Empty for any other.
std::string ModulePath(HMODULE module) {
  const char* name = nullptr;
  if (module == ThisModule()) {
    Dl_info info;
    if (dladdr(&moduleAnchor, &info) != 0) name = info.dli_fname;
  } else if (module != nullptr) {
    struct link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr) name = map->l_name;
  }
  if (name == nullptr || name[0] == 0) return std::string();
  char resolved[PATH_MAX];
  if (realpath(name, resolved) == nullptr) return name;
  return resolved;
}

}  // namespace

// As on Windows: a path too long for the buffer is cut to size - 1 units and
// terminated, and the answer is then size. A handle that names no module
// here, the null one (the program, on Windows) too, answers 0.
extern "C" DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  std::u16string path = WindowsPath(ModulePath(module).c_str());
  if (size == 0 || fileName == nullptr) return 0;
  size_t count = path.size() < size ? path.size() : size - 1;
  for (size_t i = 0; i < count; ++i) fileName[i] = path[i];
  fileName[count] = 0;
  return path.size() < size ? static_cast<DWORD>(count) : size;
}

// Only a library by name (the plug-in never asks for the program's handle
// with a null name), and only one already loaded; the loader's count is
// given straight back, as Windows does not count this handle either.
extern "C" HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  if (moduleName == nullptr) return nullptr;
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
