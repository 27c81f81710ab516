// velmora-host: a small command-line host for 00IN plug-ins.
//   velmora-host decode MODULE PICTURE OUT.bmp
#include <stdio.h>
#include <string.h>

#include <string>

#include "host/plugin_module.h"

namespace {

int Usage() {
  fprintf(stderr, "usage: velmora-host decode MODULE PICTURE OUT.bmp\n");
  return 2;
}

int Decode(const char* modulePath, const char* picturePath, const char* outputPath) {
  PluginModule module;
  std::string error;
  if (!LoadPluginModule(modulePath, &module, &error)) {
    fprintf(stderr, "velmora-host: %s\n", error.c_str());
    return 1;
  }
  if (module.getPicture == nullptr) {
    fprintf(stderr, "velmora-host: %s has no GetPicture export\n", modulePath);
    UnloadPluginModule(&module);
    return 1;
  }
  HLOCAL header = nullptr;
  HLOCAL bits = nullptr;
  ResultCode result = module.getPicture(picturePath, 0, kInputFile, &header, &bits, nullptr, 0);
  int status = 1;
  DibLayout layout;
  if (result != kResultSuccess) {
    fprintf(stderr, "velmora-host: %s: GetPicture returned %d\n", picturePath, result);
  } else if (!ReadDibLayout(header, &layout)) {
    fprintf(stderr, "velmora-host: %s: the plug-in returned an unreadable header\n", picturePath);
  } else {
    std::vector<unsigned char> file = BmpFile(header, layout.headerSize, bits, layout.pixelSize);
    FILE* output = fopen(outputPath, "wb");
    if (output == nullptr || fwrite(file.data(), 1, file.size(), output) != file.size()) {
      fprintf(stderr, "velmora-host: cannot write %s\n", outputPath);
    } else {
      printf("%s: %d x %d, %d bits per pixel -> %s\n", picturePath, layout.width,
             layout.height < 0 ? -layout.height : layout.height, layout.bitCount, outputPath);
      status = 0;
    }
    if (output != nullptr && fclose(output) != 0) status = 1;
  }
  if (result == kResultSuccess) {
    FreeBlock(header);
    FreeBlock(bits);
  }
  UnloadPluginModule(&module);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[1], "decode") == 0) return Decode(argv[2], argv[3], argv[4]);
  return Usage();
}
