// GetPicture and GetPictureInfo on the input as a memory image, as a host
// passes a file it has read itself; or, for an input that begins with "name="
// and a file name up to a line feed, on a file of that name that holds the
// rest, as a host passes a file by its name (whose extension may pick the
// format).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "fuzz_support.h"

namespace {

const char kNamePrefix[] = "name=";
const size_t kLongestName = 64;

// The folder that holds the one file of a named input, made at the start.
std::string scratchFolder;

struct NamedInput {
  std::string name;  // empty: a memory image
  const uint8_t* data;
  size_t size;
};

NamedInput SplitName(const uint8_t* data, size_t size) {
  const size_t prefix = sizeof kNamePrefix - 1;
  if (size < prefix || memcmp(data, kNamePrefix, prefix) != 0) return {std::string(), data, size};
  const uint8_t* end = static_cast<const uint8_t*>(memchr(data + prefix, '\n', size - prefix));
  if (end == nullptr || end - (data + prefix) > static_cast<ptrdiff_t>(kLongestName)) {
    return {std::string(), data, size};
  }
  // Printable ASCII without a separator, so that the file opens under the
  // name and stays inside the folder, and a stem of its own before it, so
  // that the name is never empty, "." or "..".
  std::string name(reinterpret_cast<const char*>(data + prefix), end - (data + prefix));
  for (char& c : name) {
    if (c < ' ' || c > '~' || c == '/' || c == '\\') c = '_';
  }
  name = "input-" + name;
  return {name, end + 1, size - (end + 1 - data)};
}

// The extension that picks a format where the bytes name none, in capitals.
std::string ExtensionOf(const std::string& name) {
  size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  for (char& c : extension) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return extension;
}

// libFuzzer sees velmora's edges, not the library's, so it would shrink the
// corpus to the few inputs that differ inside velmora. These counters add a
// feature for each format that an input's first bytes name (or, where they
// name none, that its name's extension names), with the result it gave, so
// an input of every format stays in the corpus.
__attribute__((section("__libfuzzer_extra_counters"))) uint8_t formatCounters[256 * 4];

void CountFormat(const NamedInput& input, ResultCode result) {
  ExceptionInfo* exception = AcquireExceptionInfo();
  const MagicInfo* magic = GetMagicInfo(input.data, input.size, exception);
  std::string name = magic != nullptr && GetMagicName(magic) != nullptr
                         ? GetMagicName(magic)
                         : input.name.empty() ? std::string() : "." + ExtensionOf(input.name);
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  size_t outcome = result == kResultSuccess ? 0 : result == kResultBrokenData ? 1
                   : result == kResultFileReadError ? 2 : 3;
  uint8_t& counter = formatCounters[(hash % 256) * 4 + outcome];
  if (counter != 255) ++counter;
  DestroyExceptionInfo(exception);
}

int progressCalls = 0;
bool progressInOrder = true;

int32_t WINAPI Progress(int32_t done, int32_t total, LONG_PTR userData) {
  if (userData != 42 || total != 100 || done != (progressCalls == 0 ? 0 : 100)) {
    progressInOrder = false;
  }
  ++progressCalls;
  return 0;
}

// A file of the name holding the bytes, or null when it can't be written.
const char* WriteFile(const NamedInput& input, std::string& path) {
  path = scratchFolder + "/" + input.name;
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return nullptr;
  bool written = fwrite(input.data, 1, input.size, file) == input.size;
  if (fclose(file) != 0 || !written) {
    unlink(path.c_str());
    return nullptr;
  }
  return path.c_str();
}

// The same input's record: one of the codes that its ping can give, and on
// success a picture that a host can make room for.
void CheckPictureInfo(const void* source, size_t size, uint32_t flags) {
  PictureInfo info;
  memset(&info, 0xA5, sizeof info);
  switch (GetPictureInfo(source, static_cast<LONG_PTR>(size), flags, &info)) {
    case kResultSuccess:
      if (info.width <= 0 || info.height <= 0 || info.left != 0 || info.top != 0 || info.textInfo != nullptr) {
        fuzz::Fail("a record of no picture");
      }
      if (info.bitDepth != 1 && info.bitDepth != 4 && info.bitDepth != 8 && info.bitDepth != 24 &&
          info.bitDepth != 32) {
        fuzz::Fail("a record of a depth that no DIB of velmora has");
      }
      break;
    case kResultUnknownFormat:
    case kResultOutOfMemory:
    case kResultFileReadError:
    case kResultInternalError:
      break;
    default:
      fuzz::Fail("a record's result that a readable file or a memory image can't give");
  }
}

ResultCode Decode(const NamedInput& input) {
  HLOCAL header = nullptr;
  HLOCAL pixels = nullptr;
  progressCalls = 0;
  progressInOrder = true;
  std::string path;
  const void* source = input.data;
  uint32_t flags = kInputMemory;
  if (!input.name.empty()) {
    source = WriteFile(input, path);
    if (source == nullptr) fuzz::Fail("the scratch file could not be written");
    flags = kInputFile;
  }
  ResultCode result = GetPicture(source, static_cast<LONG_PTR>(input.size), flags, &header, &pixels,
                                 Progress, 42);
  CheckPictureInfo(source, input.size, flags);
  if (!path.empty()) unlink(path.c_str());
  if (progressCalls != 2 || !progressInOrder) fuzz::Fail("progress not reported as 0 then 100");
  fuzz::CheckPictureResult(result, header, pixels);
  return result;
}

void RemoveScratchFolder() { rmdir(scratchFolder.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* temporary = getenv("TMPDIR");
  std::string pattern = std::string(temporary != nullptr ? temporary : "/tmp") + "/fuzz_get_picture.XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) fuzz::Fail("no scratch folder");
  scratchFolder = pattern;
  atexit(RemoveScratchFolder);
  // The library starts inside velmora's first call, with velmora's policy.
  std::vector<unsigned char> picture = fuzz::TinyBmp();
  if (Decode({std::string(), picture.data(), picture.size()}) != kResultSuccess) {
    fuzz::Fail("the tiny picture did not decode");
  }
  fuzz::LowerLibraryLimits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NamedInput input = SplitName(data, size);
  ResultCode result = Decode(input);
  CountFormat(input, result);
  fuzz::Report("fuzz_get_picture", result, size);
  return 0;
}
