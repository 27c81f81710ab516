// Raster formats whose files carry no signature, which the library reads
// only when told the format: where a file's bytes name no format at all, the
// extension of its name picks one of these. And camera raws, whose name
// overrides the TIFF signature that most of them carry, where the library
// develops raws. A memory image has no name and is never read this way.
#pragma once

#include <stddef.h>

#include "image/magick_wand.h"
#include "platform/platform.h"

struct ExtensionFormat;

// The format that the name's extension picks, or null: an extension outside
// the list, a name without one, or a null name.
const ExtensionFormat* FormatByExtension(const char* fileName);
const ExtensionFormat* FormatByExtension(const WCHAR* fileName);

// The acceptance check's last resort, after the ping and the signature table
// found nothing: true when the name picks a format for the bytes (as
// FormatToReadAs), and the library pings the header as that format (or, for
// a reader that needs the whole file before it tells anything, by the name
// alone).
bool AcceptedAsFormatByExtension(const ExtensionFormat* format, const void* header, size_t length);

// Before a read: the picked format's name, for the wand, where the name
// picks it for bytes of that signature (null: the table names none) and the
// library may read it. Otherwise null, and the library recognises the bytes
// as ever.
const char* FormatToReadAs(const ExtensionFormat* format, const char* signatureFormat);
