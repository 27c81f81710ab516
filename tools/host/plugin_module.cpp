#include "host/plugin_module.h"

#include <stdlib.h>
#include <string.h>

#include <type_traits>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace {

uint32_t Read32(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void Write32(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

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
  if (name.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) name += ".";
  module->library = LoadLibraryA(name.c_str());
  if (module->library == nullptr) {
    *error = "cannot load " + path + ": error " + std::to_string(GetLastError());
    return false;
  }
#else
  module->library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module->library == nullptr) {
    const char* reason = dlerror();
    *error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown error");
    return false;
  }
#endif
  auto find = [&](auto* function, const char* name) {
    *function = reinterpret_cast<std::remove_pointer_t<decltype(function)>>(FindExport(*module, name));
  };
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

bool ReadDibLayout(const void* header, DibLayout* layout) {
  const unsigned char* bytes = static_cast<const unsigned char*>(header);
  uint32_t infoSize = Read32(bytes);
  if (infoSize < 40 || infoSize > 124) return false;
  layout->width = static_cast<int32_t>(Read32(bytes + 4));
  layout->height = static_cast<int32_t>(Read32(bytes + 8));
  layout->bitCount = bytes[14] | (bytes[15] << 8);
  layout->compression = Read32(bytes + 16);
  uint32_t sizeImage = Read32(bytes + 20);
  uint32_t coloursUsed = Read32(bytes + 32);
  if (layout->width <= 0 || layout->height == 0) return false;
  size_t colours = 0;
  if (layout->bitCount <= 8) colours = coloursUsed != 0 ? coloursUsed : (1u << layout->bitCount);
  size_t masks = 0;
  // A 40-byte header keeps its three colour masks after it.
  if (infoSize == 40 && (layout->compression == 3 || layout->compression == 6)) {
    masks = layout->compression == 3 ? 12 : 16;
  }
  layout->headerSize = infoSize + masks + 4 * colours;
  uint64_t rows = layout->height < 0 ? -static_cast<int64_t>(layout->height) : layout->height;
  uint64_t stride = ((static_cast<uint64_t>(layout->width) * layout->bitCount + 31) / 32) * 4;
  layout->pixelSize = static_cast<size_t>(layout->compression == 0 || layout->compression == 3
                                              ? stride * rows
                                              : sizeImage);
  return true;
}

std::vector<unsigned char> BmpFile(const void* header, size_t headerSize, const void* bits,
                                   size_t bitsSize) {
  std::vector<unsigned char> file(14 + headerSize + bitsSize);
  file[0] = 'B';
  file[1] = 'M';
  Write32(&file[2], static_cast<uint32_t>(file.size()));
  Write32(&file[10], static_cast<uint32_t>(14 + headerSize));
  memcpy(&file[14], header, headerSize);
  memcpy(&file[14 + headerSize], bits, bitsSize);
  return file;
}
