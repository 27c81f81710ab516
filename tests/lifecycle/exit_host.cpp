// A host that decodes each picture named after the plug-in, unloads the
// plug-in and loads it again, decodes them all again, and then exits with the
// plug-in still loaded, as many programs do. Exit status 0 when every decode
// succeeded and gave the same DIB both times; a teardown that goes wrong at
// exit ends the process with a signal or an exception code instead.
#include <stdio.h>

#include <string>
#include <vector>

#include "host/get_picture.h"

namespace {

std::vector<unsigned char> FileBytes(const char* path) {
  std::vector<unsigned char> bytes;
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return bytes;
  unsigned char buffer[65536];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + count);
  fclose(file);
  return bytes;
}

// Each picture's header and pixels, one after the other; empty when a
// decode failed.
bool DecodeAll(const PluginModule& module, int count, char** paths, std::vector<std::vector<unsigned char>>* dibs) {
  for (int i = 0; i < count; ++i) {
    Dib dib = DecodeMemory(module, FileBytes(paths[i]));
    if (dib.result != kResultSuccess) {
      fprintf(stderr, "%s: result %d\n", paths[i], static_cast<int>(dib.result));
      return false;
    }
    dib.header.insert(dib.header.end(), dib.pixels.begin(), dib.pixels.end());
    dibs->push_back(dib.header);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: velmora_exit_host PLUGIN PICTURE...\n");
    return 2;
  }
  std::vector<std::vector<unsigned char>> first, again;
  PluginModule module;
  std::string error;
  if (!LoadPluginModule(argv[1], &module, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (!DecodeAll(module, argc - 2, argv + 2, &first)) return 1;
  UnloadPluginModule(&module);
  if (!LoadPluginModule(argv[1], &module, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (!DecodeAll(module, argc - 2, argv + 2, &again)) return 1;
  if (again != first) {
    fprintf(stderr, "the second load decoded other DIBs\n");
    return 1;
  }
  return 0;
}
