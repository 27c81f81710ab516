// What a call's bytes are, found once at the call's start (and their size,
// once the limits' ping has told it): every later step takes this record
// instead of asking the library's signature table again.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct ExtensionFormat;

struct PictureBytes {
  const void* data;
  size_t size;
  // The format that the signature table names, or null: none named, or the
  // table can't be asked. The name lives in the library's table.
  const char* signatureFormat;
  // The format that the wand is told before a ping or a read, or null where
  // the library recognises the bytes itself.
  const char* readFormat;
  // False for a format whose scenes are the sizes of one picture (Photo
  // CD): the read then asks for no scene.
  bool scenesAreImages;
  // The size the host would get (a GIF's screen counts), told by the limits'
  // ping; pinged is false where the bytes could not be pinged.
  bool pinged;
  uint64_t width, height;
};

// The record for the bytes; extensionFormat is what a file's name picks
// (null for a memory image), which counts for bytes that name no format, and a
// camera raw's name for bytes with a TIFF signature.
PictureBytes DescribePictureBytes(const void* data, size_t size,
                                  const ExtensionFormat* extensionFormat);
