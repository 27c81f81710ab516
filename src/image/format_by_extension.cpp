#include "image/format_by_extension.h"

#include "image/format_signature.h"
#include "image/wand_library.h"

struct ExtensionFormat {
  const char* name;  // the library's format name, which is also the extension
  // The library's reader tells a picture from the header alone. The icon
  // reader wants the bytes of every image in the file before it reads any,
  // the PICT reader fails on a file's first 2048 bytes, and the others read
  // all their pixels even when only pinged, so no header of a real file of
  // theirs pings: for them the name decides.
  bool pingsFromHeader;
};

namespace {

// The library's raster formats that its signature table knows nothing of
// (or, as Photo CD, nothing in the bytes a host hands to IsSupported), each
// of which the library writes and reads back in every build (PICT is
// known by its signature to ImageMagick 6, not to 7). VIPS is one of them
// in 6, but its reader there writes through a null pointer on a broken
// header; 7 knows VIPS by its signature.
constexpr ExtensionFormat kFormats[] = {
    {"TGA", true},  {"ICB", true},   {"VDA", true},  {"VST", true},   // Truevision Targa
    {"ICO", false}, {"CUR", false},                                    // Windows icons, cursors
    {"WBMP", true},                                                    // Wireless bitmap
    {"OTB", true},                                                     // On-the-air bitmap
    {"PALM", true},                                                    // Palm pixmap
    {"RGF", true},                                                     // LEGO Mindstorms EV3
    {"SIX", true},  {"SIXEL", true},                                   // DEC SIXEL
    {"AAI", false}, {"AVS", false},  {"MTV", false},                   // a size, then pixels
    {"HRZ", false},                                                    // slow-scan TV, no header
    {"IPL", false},                                                    // IPL image sequence
    {"PICT", false}, {"PCT", false},                                   // Apple QuickDraw
    {"PCD", false},  // Photo CD: its signature lies past the first 2048 bytes
};

// ASCII letters only: no other character ever matches a format's name.
unsigned UpperCase(unsigned character) {
  return character >= 'a' && character <= 'z' ? character - ('a' - 'A') : character;
}

unsigned CodeOf(char character) { return static_cast<unsigned char>(character); }
unsigned CodeOf(WCHAR character) { return static_cast<unsigned>(character); }

template <typename Character>
const ExtensionFormat* Find(const Character* fileName) {
  if (fileName == nullptr) return nullptr;
  // What follows the last ".", as the extension filter takes it; a "." in a
  // folder's name leaves a separator in it, which no format's name holds.
  const Character* extension = nullptr;
  for (const Character* c = fileName; *c != 0; ++c) {
    if (*c == '.') extension = c + 1;
  }
  if (extension == nullptr) return nullptr;
  for (const ExtensionFormat& format : kFormats) {
    const char* name = format.name;
    const Character* c = extension;
    while (*name != 0 && *c != 0 && UpperCase(CodeOf(*c)) == CodeOf(*name)) {
      ++name;
      ++c;
    }
    if (*name == 0 && *c == 0) return &format;
  }
  return nullptr;
}

// The name may pick a format only for bytes that name none, and only a
// format that the library decodes and the security policy lets it read.
bool MayReadAs(const ExtensionFormat* format, const void* data, size_t length) {
  return format != nullptr && SignatureNamesNoFormat(data, length) &&
         FormatIsDecodable(format->name);
}

}  // namespace

const ExtensionFormat* FormatByExtension(const char* fileName) { return Find(fileName); }

const ExtensionFormat* FormatByExtension(const WCHAR* fileName) { return Find(fileName); }

bool AcceptedAsFormatByExtension(const ExtensionFormat* format, const void* header, size_t length) {
  if (!MayReadAs(format, header, length)) return false;
  if (!format->pingsFromHeader) return true;
  MagickWand* wand = wandLibrary.NewMagickWand();
  if (wand == nullptr) return false;
  bool pinged = wandLibrary.MagickSetFormat(wand, format->name) != MagickFalse &&
                wandLibrary.MagickPingImageBlob(wand, header, length) != MagickFalse;
  wandLibrary.DestroyMagickWand(wand);
  return pinged;
}

const char* FormatToReadAs(const ExtensionFormat* format) {
  return format != nullptr && FormatIsDecodable(format->name) ? format->name : nullptr;
}
