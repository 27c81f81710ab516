#include "image/wand_library.h"

#include "platform/module_handle.h"

// The library's file name, VELMORA_WAND_LIBRARY, as a wide literal.
#define VELMORA_WIDE_NAME(name) WIDE(name)

namespace {

MagickWand* NoWand() { return nullptr; }

HMODULE loadedLibrary = nullptr;

// The library's file name in the folder of this module's own file; false
// when the path would not fit in MAX_PATH units. A library named by its full
// path is looked for beside the module under its file name alone.
bool PathBesideModule(WCHAR* path) {
  static const WCHAR kLibraryPath[] = VELMORA_WIDE_NAME(VELMORA_WAND_LIBRARY);
  const WCHAR* name = kLibraryPath;
  for (const WCHAR* c = kLibraryPath; *c != 0; ++c) {
    if (*c == '/' || *c == '\\') name = c + 1;
  }
  size_t nameSize = sizeof kLibraryPath / sizeof(WCHAR) - (name - kLibraryPath);  // with its 0
  DWORD length = GetModuleFileNameW(ModuleHandle(), path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  size_t folderEnd = 0;  // just past the last "\"
  for (DWORD i = 0; i < length; ++i) {
    if (path[i] == '\\') folderEnd = i + 1;
  }
  if (folderEnd == 0 || folderEnd + nameSize > MAX_PATH) return false;
  for (size_t i = 0; i < nameSize; ++i) path[folderEnd + i] = name[i];
  return true;
}

// Every entry, under the name it bears; true only when the library has them all.
bool ResolveWandFunctions(HMODULE library, WandFunctions* functions) {
#define VELMORA_RESOLVE(entry) ResolveFunction(library, #entry, &functions->entry)
  return VELMORA_RESOLVE(MagickWandGenesis) && VELMORA_RESOLVE(MagickWandTerminus) &&
         VELMORA_RESOLVE(NewMagickWand) && VELMORA_RESOLVE(DestroyMagickWand) &&
         VELMORA_RESOLVE(MagickPingImageBlob) && VELMORA_RESOLVE(MagickReadImageBlob) &&
         VELMORA_RESOLVE(MagickSetFilename) &&
         VELMORA_RESOLVE(MagickResetIterator) && VELMORA_RESOLVE(MagickSetFormat) &&
         VELMORA_RESOLVE(MagickSetOption) && VELMORA_RESOLVE(MagickSetCompression) &&
         VELMORA_RESOLVE(MagickGetImageAlphaChannel) && VELMORA_RESOLVE(MagickGetImageWidth) &&
         VELMORA_RESOLVE(MagickGetImageHeight) && VELMORA_RESOLVE(MagickGetImageFormat) &&
         VELMORA_RESOLVE(MagickGetResourceLimit) &&
         VELMORA_RESOLVE(MagickGetImagePage) && VELMORA_RESOLVE(MagickSetImageBackgroundColor) &&
         VELMORA_RESOLVE(MagickExtentImage) && VELMORA_RESOLVE(NewPixelWand) &&
         VELMORA_RESOLVE(DestroyPixelWand) && VELMORA_RESOLVE(PixelSetColor) &&
         VELMORA_RESOLVE(MagickGetImageProfile) &&
         VELMORA_RESOLVE(MagickGetImageProperty) && VELMORA_RESOLVE(MagickProfileImage) &&
         VELMORA_RESOLVE(MagickGetImageOrientation) && VELMORA_RESOLVE(MagickAutoOrientImage) &&
         VELMORA_RESOLVE(MagickGetExceptionType) && VELMORA_RESOLVE(MagickGetImageBlob) &&
         VELMORA_RESOLVE(ClearMagickWand) && VELMORA_RESOLVE(MagickExportImagePixels) &&
         VELMORA_RESOLVE(GetImageFromMagickWand) && VELMORA_RESOLVE(MagickGetImageColorspace) &&
         VELMORA_RESOLVE(MagickTransformImageColorspace) &&
         VELMORA_RESOLVE(MagickGetImageResolution) && VELMORA_RESOLVE(MagickGetImageUnits) &&
         VELMORA_RESOLVE(MagickRelinquishMemory);
#undef VELMORA_RESOLVE
}

}  // namespace

// Only NewMagickWand answers before the library is loaded, with no wand.
WandFunctions wandLibrary = [] {
  WandFunctions none = {};
  none.NewMagickWand = NoWand;
  return none;
}();

bool LoadWandLibrary() {
  WCHAR path[MAX_PATH];
  HMODULE library = nullptr;
  if (PathBesideModule(path)) library = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) library = LoadLibraryExW(VELMORA_WIDE_NAME(VELMORA_WAND_LIBRARY), nullptr, 0);
  WandFunctions functions;
  // A library that lacks an entry stays loaded but unused.
  if (library == nullptr || !ResolveWandFunctions(library, &functions)) return false;
  wandLibrary = functions;
  loadedLibrary = library;
  return true;
}

HMODULE WandLibraryModule() { return loadedLibrary; }
