// The image library's wand functions, reached through one table that is
// filled from the library's module at its first need. The plug-in imports
// nothing of the library, so a host loads it even where no library can be
// found, and the library beside the plug-in is the one it binds to.
#pragma once

#include "image/magick_wand.h"
#include "platform/platform.h"

// Each entry bears the library's own name, so that a search for a library
// call finds every place that makes it.
struct WandFunctions {
  void (*MagickWandGenesis)(void);
  void (*MagickWandTerminus)(void);
  MagickWand* (*NewMagickWand)(void);
  MagickWand* (*DestroyMagickWand)(MagickWand*);
  MagickBooleanType (*MagickPingImageBlob)(MagickWand*, const void*, const size_t);
  MagickBooleanType (*MagickReadImageBlob)(MagickWand*, const void*, const size_t);
  MagickBooleanType (*MagickSetFilename)(MagickWand*, const char*);
  void (*MagickResetIterator)(MagickWand*);
  MagickBooleanType (*MagickSetFormat)(MagickWand*, const char*);
  MagickBooleanType (*MagickGetImageAlphaChannel)(MagickWand*);
  size_t (*MagickGetImageWidth)(MagickWand*);
  size_t (*MagickGetImageHeight)(MagickWand*);
  char* (*MagickGetImageFormat)(MagickWand*);
  MagickSizeType (*MagickGetResourceLimit)(const ResourceType);
  MagickBooleanType (*MagickGetImagePage)(MagickWand*, size_t*, size_t*, ssize_t*, ssize_t*);
  MagickBooleanType (*MagickSetImageBackgroundColor)(MagickWand*, const PixelWand*);
  MagickBooleanType (*MagickExtentImage)(MagickWand*, const size_t, const size_t, const ssize_t,
                                         const ssize_t);
  PixelWand* (*NewPixelWand)(void);
  PixelWand* (*DestroyPixelWand)(PixelWand*);
  MagickBooleanType (*PixelSetColor)(PixelWand*, const char*);
  unsigned char* (*MagickGetImageProfile)(MagickWand*, const char*, size_t*);
  char* (*MagickGetImageProperty)(MagickWand*, const char*);
  MagickBooleanType (*MagickProfileImage)(MagickWand*, const char*, const void*, const size_t);
  OrientationType (*MagickGetImageOrientation)(MagickWand*);
  MagickBooleanType (*MagickAutoOrientImage)(MagickWand*);
  MagickBooleanType (*MagickSetOption)(MagickWand*, const char*, const char*);
  MagickBooleanType (*MagickSetCompression)(MagickWand*, const CompressionType);
  ExceptionType (*MagickGetExceptionType)(const MagickWand*);
  unsigned char* (*MagickGetImageBlob)(MagickWand*, size_t*);
  void (*ClearMagickWand)(MagickWand*);
  MagickBooleanType (*MagickExportImagePixels)(MagickWand*, const ssize_t, const ssize_t,
                                               const size_t, const size_t, const char*,
                                               const StorageType, void*);
  const Image* (*GetImageFromMagickWand)(const MagickWand*);
  ColorspaceType (*MagickGetImageColorspace)(MagickWand*);
  MagickBooleanType (*MagickTransformImageColorspace)(MagickWand*, const ColorspaceType);
  MagickBooleanType (*MagickGetImageResolution)(MagickWand*, double*, double*);
  ResolutionType (*MagickGetImageUnits)(MagickWand*);
  void* (*MagickRelinquishMemory)(void*);
};

// Until LoadWandLibrary has succeeded, NewMagickWand makes no wand and the
// other entries are null: none of them is reached without a wand.
extern WandFunctions wandLibrary;

// Loads the library, first beside this module (by full path, so that the
// library's own dependencies are found there too), then by the system's
// standard search, and fills the table. False, with the table as it was, when
// no library is found or it lacks an entry. Called once, under the library's
// once-guard; the library stays loaded until the process ends.
bool LoadWandLibrary();

// The loaded library's module, for functions reached by name that it may
// lack; null before LoadWandLibrary has succeeded.
HMODULE WandLibraryModule();

// Looks a function up by name in library; false when it has none.
template <typename Function>
bool ResolveFunction(HMODULE library, const char* name, Function* function) {
  if (library == nullptr) return false;
  // Through void*: the generic FARPROC names no real signature.
  *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return *function != nullptr;
}
