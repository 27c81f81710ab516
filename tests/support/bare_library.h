// The image library itself, called the way velmora calls it, for comparing
// what velmora hands over with what the library writes for the same bytes.
#pragma once

#include <string>
#include <vector>

#include "host/get_picture.h"
#include "host/plugin_module.h"

// The BMP file that the library writes for an image file's bytes (first
// image), or an empty vector when it can't. Uses the library the module
// loaded, which must have been started (any decoding through the module
// starts it).
// With a format, the bytes are read as that format, as the library reads a
// file whose format it is told.
// The BMP writer's form: the plain one that velmora asks for (a 40-byte
// header, uncompressed BI_RGB rows, alpha in 32 bits), or the writer's own
// choice (V4 or V5 headers, bit fields, RLE8), which velmora once handed on.
enum class BmpForm { kPlain, kWritersChoice };
std::vector<unsigned char> LibraryBmp(const PluginModule& module,
                                      const std::vector<unsigned char>& bytes,
                                      const char* format = nullptr, BmpForm form = BmpForm::kPlain);

// That BMP cut as velmora cuts it: bytes 14 up to its pixel offset for the
// header block, the rest for the pixel block. Both empty, and the test
// failed, when the library writes no BMP with a pixel offset inside it.
struct LibraryBlocks {
  std::vector<unsigned char> header;
  std::vector<unsigned char> pixels;
};
LibraryBlocks LibraryCut(const PluginModule& module, const std::vector<unsigned char>& bytes,
                         const char* format = nullptr, BmpForm form = BmpForm::kPlain);

// Starts the library before the module does, with a security policy of the
// host's own (policy XML), as a host that uses the library itself may have.
// The module's start then finds the library running with that policy. False
// when the library refused it; the library is then stopped again.
bool StartLibraryWithPolicy(const PluginModule& module, const char* policy);

// The library's own BMP of the bytes (first image) as a DIB, read as a host
// reads velmora's: the colours as stored, with no conversion of a profile.
Dib DibOfLibrary(const PluginModule& module, const std::vector<unsigned char>& bytes,
                 BmpForm form = BmpForm::kPlain);

// Lowers the limits of the library the module loaded to the fuzzers' (no
// picture of more than a megapixel or 8192 pixels a side, nothing on disk,
// one thread), as a host that uses the library itself may; false when the
// library refused one.
bool LowerLibraryLimitsAsTheFuzzersDo();
