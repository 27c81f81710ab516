// A host as small as a viewer's plug-in loader: it loads the plug-in named by
// its first argument, asks it for its version, whether the picture named by
// the second is one it reads (by the first 2048 bytes) and for its DIB, and
// which wand DLL the process then holds; it unloads the plug-in and does it
// all again. One line per round goes to the file named by the third.
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "host/plugin_module.h"

namespace {

std::string WandLibraryPath() {
  HMODULE wand = GetModuleHandleA(VELMORA_WAND_LIBRARY);
  if (wand == nullptr) return "none";
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(wand, path, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(path, length) : "unknown";
}

std::string Round(const std::string& pluginPath, const std::string& picturePath) {
  PluginModule module;
  std::string error;
  if (!LoadPluginModule(pluginPath, &module, &error)) return "load failed: " + error;
  char version[80] = {};
  module.getPluginInfo(0, version, sizeof version);

  std::vector<unsigned char> header(2048, 0);
  FILE* picture = fopen(picturePath.c_str(), "rb");
  if (picture != nullptr) {
    fread(header.data(), 1, header.size(), picture);
    fclose(picture);
  }
  int32_t supported = module.isSupported(nullptr, reinterpret_cast<UINT_PTR>(header.data()));

  HLOCAL bitmapInfo = nullptr, bits = nullptr;
  ResultCode decoded = module.getPicture(picturePath.c_str(), 0, 0, &bitmapInfo, &bits, nullptr, 0);
  std::string size = "none";
  if (decoded == 0) {
    auto info = static_cast<const BITMAPINFOHEADER*>(bitmapInfo);
    size = std::to_string(info->biWidth) + "x" + std::to_string(info->biHeight);
    LocalFree(bitmapInfo);
    LocalFree(bits);
  }
  std::string wand = WandLibraryPath();
  UnloadPluginModule(&module);
  return std::string("version=") + version + " supported=" + std::to_string(supported) +
         " decoded=" + std::to_string(decoded) + " size=" + size + " wand=" + wand;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: velmora_folder_host PLUGIN PICTURE REPORT\n");
    return 2;
  }
  FILE* report = fopen(argv[3], "w");
  if (report == nullptr) return 2;
  for (int round = 1; round <= 2; ++round) fprintf(report, "%s\n", Round(argv[1], argv[2]).c_str());
  fclose(report);
  return 0;
}
