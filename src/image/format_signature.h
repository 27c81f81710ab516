// The library's own table of signatures, for the formats whose readers need
// more than a file's first 2048 bytes to ping (BMP, TIFF, WebP, PNM, ...).
#pragma once

#include <stddef.h>

// Looks up the functions once, at the library's start. They live in the
// library's core, which some installations ship as a DLL of its own; where
// they can't be found the lookup stays off.
void ResolveFormatSignatures();

// True when the bytes' signature names a format that the library decodes.
bool SignatureNamesDecodableFormat(const void* data, size_t length);

// True when the library decodes the format and the security policy lets it
// read it.
bool FormatIsDecodable(const char* name);

// True when the signature table names no format at all for the bytes, which
// the library then cannot read unless told their format. False also when
// the table can't be asked.
bool SignatureNamesNoFormat(const void* data, size_t length);

// The format that the signature table names for the bytes (the name lives in
// the library's table), or null where it names none. False, naming nothing,
// when the table can't be asked.
bool LookUpSignature(const void* data, size_t length, const char** name);

// False for a format whose scenes are no images of its own: Photo CD's
// scenes are the sizes of its one picture, the first the smallest. Reading
// "image 0 alone" of such a file gives another picture.
bool ScenesAreImages(const char* signatureName);
