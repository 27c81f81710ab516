// What a host needs to drive a 00IN plug-in: loading the module, its ten
// exports, and the blocks it hands over.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "plugin/plugin_api.h"

struct PluginModule {
  void* library = nullptr;
  GetPluginInfoFunction getPluginInfo = nullptr;
  GetPluginInfoWFunction getPluginInfoW = nullptr;
  IsSupportedFunction isSupported = nullptr;
  IsSupportedWFunction isSupportedW = nullptr;
  GetPictureInfoFunction getPictureInfo = nullptr;
  GetPictureInfoFunction getPictureInfoW = nullptr;
  GetPictureFunction getPicture = nullptr;
  GetPictureFunction getPictureW = nullptr;
  GetPictureFunction getPreview = nullptr;
  GetPictureFunction getPreviewW = nullptr;
};

// Loads the module as a host does and looks up the ten exports by name; an
// export the module lacks stays null. False, with a one-line reason, when the
// module does not load.
bool LoadPluginModule(const std::string& path, PluginModule* module, std::string* error);
void UnloadPluginModule(PluginModule* module);

// IsSupported given an address reads the file's first 2048 bytes there.
const size_t kHeaderBytes = 2048;
// Those bytes of a file, zero-filled when the file is shorter.
std::vector<unsigned char> HeaderBytes(const std::vector<unsigned char>& file);

// The address of any symbol of the module, or null.
void* FindExport(const PluginModule& module, const char* name);

// Gives back an output block the way the platform's hosts do (LocalFree on
// Windows, free() elsewhere).
void FreeBlock(HLOCAL block);

// The size of a block the plug-in handed over. Windows knows it exactly
// (LocalSize); natively the C heap tells only how much the block holds at
// least (exact under AddressSanitizer). False when nothing can be told.
struct BlockSize {
  size_t bytes = 0;
  bool exact = false;
  const char* source = "";
};
bool QueryBlockSize(HLOCAL block, BlockSize* size);
