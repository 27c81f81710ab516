/*
 * Loads a plug-in library, looks up its ten entry points by name and hides how Windows and other
 * systems differ in doing so. The function pointers that LoadPluginModule fills in hold only until
 * UnloadPluginModule. FreeBlock and QueryBlockSize must match the allocator behind the plug-in's
 * blocks: local memory on Windows, the malloc heap elsewhere.
 */
#include "host/plugin_module.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <type_traits>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <malloc.h>
#endif

void* FindExport(const PluginModule& module, const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module.library), name));
#else
  return dlsym(module.library, name);
#endif
}

bool LoadPluginModule(const std::string& path, PluginModule* module, std::string* error) {
  *module = PluginModule();
#if defined(_WIN32)
  // A trailing "." keeps Windows from adding ".dll" to a name without one.
  std::string name = path;
  size_t slash = name.find_last_of("/\\");
  // The search starts at the last separator, so a dot in a folder's name doesn't count:
  // "a.b/velmora" still becomes "a.b/velmora.".
  if (name.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) name += ".";
  module->library = LoadLibraryA(name.c_str());
  if (module->library == nullptr) {
    *error = "cannot load " + path + ": error " + std::to_string(GetLastError());
    return false;
  }
#else
  module->library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module->library == nullptr) {
    // Reading dlerror clears it, so the one answer is kept for both the test and the message.
    const char* reason = dlerror();
    *error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown error");
    return false;
  }
#endif
  auto find = [&](auto* function, const char* name) {
    *function = reinterpret_cast<std::remove_pointer_t<decltype(function)>>(FindExport(*module, name));
  };
  // An export that isn't found leaves its pointer null and the load still succeeds, so check a
  // pointer before calling through it.
  find(&module->getPluginInfo, "GetPluginInfo");
  find(&module->getPluginInfoW, "GetPluginInfoW");
  find(&module->isSupported, "IsSupported");
  find(&module->isSupportedW, "IsSupportedW");
  find(&module->getPictureInfo, "GetPictureInfo");
  find(&module->getPictureInfoW, "GetPictureInfoW");
  find(&module->getPicture, "GetPicture");
  find(&module->getPictureW, "GetPictureW");
  find(&module->getPreview, "GetPreview");
  find(&module->getPreviewW, "GetPreviewW");
  return true;
}

// The result has kHeaderBytes bytes whatever the file's length: a longer file is cut, a shorter
// one filled with zeros.
std::vector<unsigned char> HeaderBytes(const std::vector<unsigned char>& file) {
  std::vector<unsigned char> header(file.begin(), file.begin() + std::min(file.size(), kHeaderBytes));
  header.resize(kHeaderBytes, 0);
  return header;
}

void UnloadPluginModule(PluginModule* module) {
  if (module->library != nullptr) {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(module->library));
#else
    dlclose(module->library);
#endif
  }
  *module = PluginModule();
}

void FreeBlock(HLOCAL block) {
#if defined(_WIN32)
  LocalFree(block);
#else
  free(block);
#endif
}

bool QueryBlockSize(HLOCAL block, BlockSize* size) {
#if defined(_WIN32)
  size->bytes = LocalSize(block);
  size->exact = true;
  size->source = "LocalSize";
#else
  size->bytes = malloc_usable_size(block);
#  if defined(__SANITIZE_ADDRESS__)
  size->exact = true;  // the sanitizer's heap answers the size asked for
#  else
  // The heap may round a request up, so this size is an upper bound and may count bytes the
  // plug-in never asked for.
  size->exact = false;
#  endif
  size->source = "malloc_usable_size";
#endif
  // A size of 0 counts as unknown; LocalSize also answers 0 when it fails.
  return size->bytes != 0;
}
