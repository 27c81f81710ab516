#include "image/format_by_extension.h"

#include <string.h>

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
  // A camera raw, which LibRaw develops: its name also overrides a TIFF
  // signature.
  bool cameraRaw;
};

namespace {

// The library's raster formats that its signature table knows nothing of
// (or, as Photo CD, nothing in the bytes a host hands to IsSupported), each
// of which the library writes and reads back in every build (PICT is
// known by its signature to ImageMagick 6, not to 7). VIPS is one of them
// in 6, but its reader there writes through a null pointer on a broken
// header; 7 knows VIPS by its signature.
constexpr ExtensionFormat kFormats[] = {
    {"TGA", true, false},  {"ICB", true, false}, {"VDA", true, false},  // Truevision Targa
    {"VST", true, false},
    {"ICO", false, false}, {"CUR", false, false},                       // Windows icons, cursors
    {"WBMP", true, false},                                              // Wireless bitmap
    {"OTB", true, false},                                               // On-the-air bitmap
    {"PALM", true, false},                                              // Palm pixmap
    {"RGF", true, false},                                               // LEGO Mindstorms EV3
    {"SIX", true, false},  {"SIXEL", true, false},                      // DEC SIXEL
    {"AAI", false, false}, {"AVS", false, false}, {"MTV", false, false},  // a size, then pixels
    {"HRZ", false, false},                                              // slow-scan TV, no header
    {"IPL", false, false},                                              // IPL image sequence
    {"PICT", false, false}, {"PCT", false, false},                      // Apple QuickDraw
    {"PCD", false, false},  // Photo CD: its signature lies past the first 2048 bytes
    // Camera raws, the library's names for what LibRaw reads (its dcraw
    // program's name aside). Most begin as a TIFF whose first directory is
    // a small preview and whose photo lies in a SubIFD; X3F and a few more
    // have no signature the library knows. LibRaw needs the whole file.
    {"3FR", false, true}, {"ARW", false, true}, {"CR2", false, true}, {"CR3", false, true},
    {"CRW", false, true}, {"DCR", false, true}, {"DNG", false, true}, {"ERF", false, true},
    {"FFF", false, true}, {"IIQ", false, true}, {"K25", false, true}, {"KDC", false, true},
    {"MDC", false, true}, {"MEF", false, true}, {"MOS", false, true}, {"MRW", false, true},
    {"NEF", false, true}, {"NRW", false, true}, {"ORF", false, true}, {"PEF", false, true},
    {"RAF", false, true}, {"RAW", false, true}, {"RMF", false, true}, {"RW2", false, true},
    {"RWL", false, true}, {"SR2", false, true}, {"SRF", false, true}, {"SRW", false, true},
    {"STI", false, true}, {"X3F", false, true},
};

// ASCII letters fold; digits match themselves, and no other character ever
// matches a format's name.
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

// The library develops raws where its raw reader is LibRaw ("raw" among
// the delegates it was built with); elsewhere that reader hands the file to
// a program, which the security policy forbids.
bool LibraryDevelopsRaws() {
  const char* (*getDelegates)(void) = nullptr;
  if (!ResolveFunction(WandLibraryModule(), "GetMagickDelegates", &getDelegates)) return false;
  const char* delegates = getDelegates();
  for (const char* c = delegates != nullptr ? strstr(delegates, "raw") : nullptr; c != nullptr;
       c = strstr(c + 1, "raw")) {
    if ((c == delegates || c[-1] == ' ') && (c[3] == 0 || c[3] == ' ')) return true;
  }
  return false;
}

// The name picks its format for bytes that name none. A camera raw's name
// also picks it over a TIFF signature, which every TIFF-based raw has, but
// only where the library develops raws: elsewhere the TIFF reader's preview
// is all there is.
bool NamePicksFormat(const ExtensionFormat* format, const char* signatureFormat) {
  if (!format->cameraRaw) return signatureFormat == nullptr;
  if (!LibraryDevelopsRaws()) return false;
  return signatureFormat == nullptr || strcmp(signatureFormat, "TIFF") == 0 ||
         strcmp(signatureFormat, "TIFF64") == 0;
}

}  // namespace

const ExtensionFormat* FormatByExtension(const char* fileName) { return Find(fileName); }

const ExtensionFormat* FormatByExtension(const WCHAR* fileName) { return Find(fileName); }

bool AcceptedAsFormatByExtension(const ExtensionFormat* format, const void* header, size_t length) {
  const char* signatureFormat = nullptr;
  if (!LookUpSignature(header, length, &signatureFormat) ||
      FormatToReadAs(format, signatureFormat) == nullptr) {
    return false;
  }
  if (!format->pingsFromHeader) return true;
  MagickWand* wand = wandLibrary.NewMagickWand();
  if (wand == nullptr) return false;
  bool pinged = wandLibrary.MagickSetFormat(wand, format->name) != MagickFalse &&
                wandLibrary.MagickPingImageBlob(wand, header, length) != MagickFalse;
  wandLibrary.DestroyMagickWand(wand);
  return pinged;
}

const char* FormatToReadAs(const ExtensionFormat* format, const char* signatureFormat) {
  return format != nullptr && NamePicksFormat(format, signatureFormat) && FormatIsDecodable(format->name)
             ? format->name
             : nullptr;
}
