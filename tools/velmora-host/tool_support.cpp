/*
 * Gives the subcommands their common ground: loading a plug-in, converting text, reading and
 * writing whole files, putting results into words and comparing two decoded pictures. The loading
 * functions print their own complaint, so a caller only has to return a failure status. The file
 * functions and SamePicture hand the reason back through a string instead, and the caller decides
 * where it goes. No state is kept here between calls.
 */
#include "velmora-host/tool_support.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "platform/utf_text.h"

// Standard output is flushed first so that the complaint comes after the lines already printed
// when both streams go to the same place.
void Complain(const std::string& message) {
  fflush(stdout);
  fprintf(stderr, "velmora-host: %s\n", message.c_str());
}

bool LoadModule(const std::string& path, PluginModule* module) {
  std::string error;
  if (LoadPluginModule(path, module, &error)) return true;
  // The loader's reason may span lines; the complaint must not.
  std::replace(error.begin(), error.end(), '\n', ' ');
  while (!error.empty() && (error.back() == ' ' || error.back() == '\r')) error.pop_back();
  Complain(error);
  return false;
}

// Says nothing when the export is there. LoadModuleWith passes a null function on purpose, just to
// get the complaint.
bool HasExport(const void* function, const char* name, const std::string& modulePath) {
  if (function != nullptr) return true;
  Complain(modulePath + " has no " + name + " export");
  return false;
}

bool LoadModuleWith(const std::string& path, PluginModule* module, const char* exportName) {
  if (!LoadModule(path, module)) return false;
  // Either form is enough: for "IsSupported" a module with only IsSupportedW passes. Callers must
  // therefore still test each pointer before calling through it.
  if (FindExport(*module, exportName) != nullptr ||
      FindExport(*module, (std::string(exportName) + "W").c_str()) != nullptr) {
    return true;
  }
  HasExport(nullptr, exportName, path);
  // After a failure the module is already unloaded; only after a success does the caller have to
  // unload it.
  UnloadPluginModule(module);
  return false;
}

// All ten are listed whether present or not, and the entries keep flags instead of function
// pointers, so the list can still be used after the module is unloaded.
std::vector<ExportEntry> ExportsOf(const PluginModule& module) {
  return {
      {1, "GetPluginInfoW", module.getPluginInfoW != nullptr},
      {2, "IsSupportedW", module.isSupportedW != nullptr},
      {3, "GetPictureInfoW", module.getPictureInfoW != nullptr},
      {4, "GetPictureW", module.getPictureW != nullptr},
      {5, "GetPreviewW", module.getPreviewW != nullptr},
      {6, "GetPluginInfo", module.getPluginInfo != nullptr},
      {7, "IsSupported", module.isSupported != nullptr},
      {8, "GetPictureInfo", module.getPictureInfo != nullptr},
      {9, "GetPicture", module.getPicture != nullptr},
      {10, "GetPreview", module.getPreview != nullptr},
  };
}

std::basic_string<WCHAR> Utf16FromUtf8(const std::string& text) {
  std::basic_string<WCHAR> units;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    char32_t code;
    // The loop moves on by the number of bytes DecodeUtf8 reports, so it depends on that being at
    // least 1 for malformed text too.
    i += DecodeUtf8(bytes + i, text.size() - i, &code);
    uint16_t pair[2];
    size_t count = EncodeUtf16(code, pair);
    // A character above U+FFFF takes two units: U+1F600 becomes D83D DE00.
    for (size_t k = 0; k < count; ++k) units.push_back(static_cast<WCHAR>(pair[k]));
  }
  return units;
}

std::string Utf8FromUtf16(const WCHAR* text, size_t length) {
  std::string bytes;
  for (size_t i = 0; i < length;) {
    char32_t code;
    // For the last unit a 0 stands in for the next one, so nothing past length is read and a lone
    // high surrogate finds no partner.
    i += DecodeUtf16(static_cast<uint16_t>(text[i]), i + 1 < length ? static_cast<uint16_t>(text[i + 1]) : 0,
                     &code);
    char sequence[4];
    // The sequence has no closing zero, so it is appended by the count that EncodeUtf8 returns.
    bytes.append(sequence, EncodeUtf8(code, sequence));
  }
  return bytes;
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* bytes, std::string* error) {
  bytes->clear();
  FILE* file = OpenFile(path, "rb");
  if (file == nullptr) {
    *error = "cannot open " + path + ": " + strerror(errno);
    return false;
  }
  unsigned char chunk[65536];
  size_t count;
  while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + count);
  // fread returns 0 both at the end and on an error, and only ferror tells them apart; it must be
  // asked before the file is closed. After an error, bytes may hold the part that was read.
  bool good = ferror(file) == 0;
  fclose(file);
  if (!good) *error = "cannot read " + path;
  return good;
}

bool WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error) {
  FILE* file = OpenFile(path, "wb");
  if (file == nullptr) {
    *error = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  // An empty vector may have a null data(), so fwrite is skipped and an empty file results.
  bool good = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may reach the disk only now, so a full disk can first show up as a failure of
  // fclose.
  if (fclose(file) != 0) good = false;
  if (!good) *error = "cannot write " + path;
  return good;
}

std::string Hex(uint64_t value) {
  const char* digits = "0123456789ABCDEF";
  std::string text;
  // Digits come out lowest first and are put in front: 300 gives C, 2, 1 and so "0x12C". Testing
  // at the end lets 0 give "0x0" and not a bare "0x".
  do {
    text.insert(text.begin(), digits[value & 15]);
    value >>= 4;
  } while (value != 0);
  return "0x" + text;
}

const char* ResultName(ResultCode result) {
  switch (result) {
    case -1: return "not provided";
    case 0: return "success";
    case 1: return "cancelled by the callback";
    case 2: return "unknown format";
    case 3: return "broken data";
    case 4: return "out of memory";
    case 5: return "memory error";
    case 6: return "file read error";
    case 7: return "reserved";
    case 8: return "internal error";
    default: return "unknown";
  }
}

// The range must match the cases of ResultName, so that a code accepted here also has a name
// there.
bool IsResultCode(int32_t value) { return value >= -1 && value <= 8; }

std::string DescribeResult(ResultCode result) {
  return std::to_string(result) + " (" + ResultName(result) + ")";
}

// Turning the name into ANSI and back shows whether that code page can hold it. If the text
// changes, GetPictureW is used, provided the module has it; otherwise the call goes through
// GetPicture. The export chosen is left in *name for messages.
Dib DecodeFileByName(const PluginModule& module, const std::string& path, const char** name,
                     ProgressCallback progress, LONG_PTR userData) {
  std::string ansiName = AnsiFromUtf8(path);
  if (Utf8FromAnsi(ansiName) != path && module.getPictureW != nullptr) {
    *name = "GetPictureW";
    return DecodeFileW(module, Utf16FromUtf8(path), progress, userData);
  }
  *name = "GetPicture";
  return DecodeFile(module, ansiName, progress, userData);
}

// The caller must have checked that the chosen export exists. Reading stops at the first slot
// without a usable answer, so the list has no gaps, and kMaxInfoSlots ends it for a plug-in that
// answers every index. A length of 1024 or more also stops it, as such a text would not fit the
// buffer with a closing zero.
std::vector<std::string> ReadInfoSlots(const PluginModule& module, bool wide) {
  std::vector<std::string> slots;
  for (int32_t index = 0; index < kMaxInfoSlots; ++index) {
    std::string text;
    if (wide) {
      WCHAR buffer[1024] = {};
      int32_t length = module.getPluginInfoW(index, buffer, 1024);
      if (length <= 0 || length >= 1024) break;
      text = Utf8FromUtf16(buffer, length);
    } else {
      char buffer[1024] = {};
      int32_t length = module.getPluginInfo(index, buffer, 1024);
      if (length <= 0 || length >= 1024) break;
      text = Utf8FromAnsi(std::string(buffer, length));
    }
    slots.push_back(text);
  }
  return slots;
}

const char* SlotRole(size_t index) {
  if (index == 0) return "version";
  if (index == 1) return "name";
  return index % 2 == 0 ? "extensions" : "format";
}

// Shows rows and not height, because height is negative for a top-down bitmap.
std::string DescribeDib(const Dib& dib) {
  return std::to_string(dib.layout.width) + " x " + std::to_string(dib.layout.rows) + ", " +
         std::to_string(dib.layout.bitCount) + " bits";
}

void PrintJson(const Json& value) {
  // Paths and plug-in texts may hold bytes that are not valid UTF-8. By default dump throws on
  // those; with replace it writes U+FFFD.
  std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
  printf("%s\n", text.c_str());
}

// Goes from the result code down to the pixels and stops at the first mismatch, so *difference
// names the coarsest one. It is left alone when the pictures match.
bool SamePicture(const Dib& a, const Dib& b, std::string* difference) {
  if (a.result != b.result) {
    *difference = "results " + DescribeResult(a.result) + " and " + DescribeResult(b.result);
    return false;
  }
  if (!a.readable || !b.readable) {
    *difference = "a header block that is no BITMAPINFO";
    return false;
  }
  const DibLayout& x = a.layout;
  const DibLayout& y = b.layout;
  // Height is compared with its sign, so a top-down and a bottom-up bitmap of the same size count
  // as different.
  if (x.width != y.width || x.height != y.height || x.bitCount != y.bitCount) {
    *difference = DescribeDib(a) + (x.height < 0 ? " top-down" : "") + " and " + DescribeDib(b) +
                  (y.height < 0 ? " top-down" : "");
    return false;
  }
  if (x.compression != y.compression || x.colours != y.colours ||
      !std::equal(std::begin(x.masks), std::end(x.masks), std::begin(y.masks))) {
    *difference = "the headers differ in biCompression, the masks or the number of colours";
    return false;
  }
  for (size_t i = 0; i < x.colours; ++i) {
    size_t at = x.colourTableOffset + 4 * i;
    // Only blue, green and red are compared; the fourth byte of an entry is ignored. Entry 2
    // starts 8 bytes into the table. A header too short for an entry counts as a difference and is
    // not read past its end.
    if (at + 3 > a.header.size() || at + 3 > b.header.size() || !std::equal(&a.header[at], &a.header[at] + 3, &b.header[at])) {
      *difference = "colour " + std::to_string(i) + " of the table differs";
      return false;
    }
  }
  uint64_t at = 0;
  // One layout serves for both pictures because the checks above found size, depth, compression
  // and masks equal.
  if (!SamePixelBits(x, a.pixels, b.pixels, &at)) {
    *difference = "the pixels differ from byte " + std::to_string(at);
    return false;
  }
  return true;
}
