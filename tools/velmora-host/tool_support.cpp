#include "velmora-host/tool_support.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>

#include "platform/utf_text.h"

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

bool HasExport(const void* function, const char* name, const std::string& modulePath) {
  if (function != nullptr) return true;
  Complain(modulePath + " has no " + name + " export");
  return false;
}

bool LoadModuleWith(const std::string& path, PluginModule* module, const char* exportName) {
  if (!LoadModule(path, module)) return false;
  if (FindExport(*module, exportName) != nullptr ||
      FindExport(*module, (std::string(exportName) + "W").c_str()) != nullptr) {
    return true;
  }
  HasExport(nullptr, exportName, path);
  UnloadPluginModule(module);
  return false;
}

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
    i += DecodeUtf8(bytes + i, text.size() - i, &code);
    uint16_t pair[2];
    size_t count = EncodeUtf16(code, pair);
    for (size_t k = 0; k < count; ++k) units.push_back(static_cast<WCHAR>(pair[k]));
  }
  return units;
}

std::string Utf8FromUtf16(const WCHAR* text, size_t length) {
  std::string bytes;
  for (size_t i = 0; i < length;) {
    char32_t code;
    i += DecodeUtf16(static_cast<uint16_t>(text[i]), i + 1 < length ? static_cast<uint16_t>(text[i + 1]) : 0,
                     &code);
    char sequence[4];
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
  bool good = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (fclose(file) != 0) good = false;
  if (!good) *error = "cannot write " + path;
  return good;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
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

bool IsResultCode(int32_t value) { return value >= -1 && value <= 8; }

std::string DescribeResult(ResultCode result) {
  return std::to_string(result) + " (" + ResultName(result) + ")";
}

namespace {

// Copies at most what the block is known to hold.
void CopyBlock(HLOCAL block, size_t wanted, std::vector<unsigned char>* copy, bool* known, BlockSize* size) {
  *known = QueryBlockSize(block, size);
  if (*known) wanted = std::min(wanted, size->bytes);
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  copy->assign(bytes, bytes + wanted);
}

}  // namespace

Decoded CallGetPicture(GetPictureFunction function, const void* source, LONG_PTR length, uint32_t flags,
                       ProgressCallback progress, LONG_PTR userData) {
  Decoded decoded;
  HLOCAL header = nullptr;
  HLOCAL bits = nullptr;
  auto start = std::chrono::steady_clock::now();
  decoded.result = function(source, length, flags, &header, &bits, progress, userData);
  decoded.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // On any other result the two variables are not the host's to use.
  if (decoded.result != kResultSuccess) return decoded;
  if (header != nullptr) {
    decoded.readable = ReadDibLayout(header, &decoded.layout);
    // Without a layout only the fixed part is worth keeping.
    size_t wanted = decoded.readable ? decoded.layout.headerSize : 40;
    CopyBlock(header, wanted, &decoded.header, &decoded.headerBlockKnown, &decoded.headerBlock);
  }
  if (bits != nullptr) {
    CopyBlock(bits, decoded.readable ? decoded.layout.pixelSize : 0, &decoded.pixels, &decoded.pixelBlockKnown,
              &decoded.pixelBlock);
  }
  if (header == nullptr || bits == nullptr) decoded.readable = false;
  FreeBlock(header);
  FreeBlock(bits);
  return decoded;
}

Decoded DecodeFile(const PluginModule& module, const std::string& path, ProgressCallback progress,
                   LONG_PTR userData) {
  std::string name = AnsiFromUtf8(path);
  return CallGetPicture(module.getPicture, name.c_str(), 0, kInputFile, progress, userData);
}

Decoded DecodeFileW(const PluginModule& module, const std::string& path, ProgressCallback progress,
                    LONG_PTR userData) {
  std::basic_string<WCHAR> name = Utf16FromUtf8(path);
  return CallGetPicture(module.getPictureW, name.c_str(), 0, kInputFile, progress, userData);
}

Decoded DecodeFileByName(const PluginModule& module, const std::string& path, const char** name,
                         ProgressCallback progress, LONG_PTR userData) {
  bool spelt = Utf8FromAnsi(AnsiFromUtf8(path)) == path;
  if (!spelt && module.getPictureW != nullptr) {
    *name = "GetPictureW";
    return DecodeFileW(module, path, progress, userData);
  }
  *name = "GetPicture";
  return DecodeFile(module, path, progress, userData);
}

Decoded DecodeMemory(const PluginModule& module, const std::vector<unsigned char>& bytes,
                     ProgressCallback progress, LONG_PTR userData) {
  // An empty picture still comes from a real address.
  static const unsigned char nothing = 0;
  const void* source = bytes.empty() ? &nothing : bytes.data();
  return CallGetPicture(module.getPicture, source, static_cast<LONG_PTR>(bytes.size()), kInputMemory, progress,
                        userData);
}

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

bool SameDib(const Decoded& a, const Decoded& b) {
  return a.result == kResultSuccess && b.result == kResultSuccess && a.header == b.header && a.pixels == b.pixels;
}

std::string DescribeDib(const Decoded& decoded) {
  int32_t height = decoded.layout.height < 0 ? -decoded.layout.height : decoded.layout.height;
  return std::to_string(decoded.layout.width) + " x " + std::to_string(height) + ", " +
         std::to_string(decoded.layout.bitCount) + " bits";
}

std::vector<unsigned char> BmpOf(const Decoded& decoded) {
  return BmpFile(decoded.header.data(), decoded.header.size(), decoded.pixels.data(), decoded.pixels.size());
}

void PrintJson(const Json& value) {
  std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
  printf("%s\n", text.c_str());
}
