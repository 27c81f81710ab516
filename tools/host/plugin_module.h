// What a host needs to drive a 00IN plug-in: loading the module, its ten
// exports, freeing the blocks it hands over and turning a DIB into a BMP file.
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

// The address of any symbol of the module, or null.
void* FindExport(const PluginModule& module, const char* name);

// Gives back an output block the way the platform's hosts do (LocalFree on
// Windows, free() elsewhere).
void FreeBlock(HLOCAL block);

// The sizes a host derives from the header block: the BITMAPINFO with its
// colour table or masks, and the pixels. False when the header makes no sense.
struct DibLayout {
  int32_t width = 0;
  int32_t height = 0;  // negative for a top-down bitmap
  int bitCount = 0;
  uint32_t compression = 0;
  size_t headerSize = 0;
  size_t pixelSize = 0;
};
bool ReadDibLayout(const void* header, DibLayout* layout);

// A BMP file that any viewer opens: a file header, then the two blocks.
std::vector<unsigned char> BmpFile(const void* header, size_t headerSize, const void* bits,
                                   size_t bitsSize);
