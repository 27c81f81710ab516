/*
 * Calls a plug-in's picture exports as a host would, times the call and turns the two blocks it
 * returns into a Dib that owns copies. The Decode functions choose the export and the input kind,
 * then go through CallGetPicture to TakeDib. TakeDib reads the header first, because the layout
 * found there tells how many pixel bytes to copy, and frees both blocks last. RecordProgress works
 * through two globals that tie it to whoever started the decode.
 */
#include "host/get_picture.h"

#include <string.h>

#include <algorithm>
#include <chrono>

// Reports pile up across calls and nothing here clears them, so a caller that wants one decode's
// reports empties the list first. The same goes for resetting `progressAnswer`.
std::vector<ProgressReport> progressReports;
int32_t progressAnswer = 0;

namespace {

void Write32(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

void CopyBlock(HLOCAL block, uint64_t described, std::vector<unsigned char>* copy, bool* known, BlockSize* size) {
  *known = QueryBlockSize(block, size);
  // An exact size wins over the header's: 100 bytes are copied even if 40 are described. An
  // inexact size is only a cap, so 1000 described and 800 held gives 800. With no size known, the
  // description alone decides.
  uint64_t wanted = *known && size->exact ? size->bytes : described;
  if (*known) wanted = std::min<uint64_t>(wanted, size->bytes);
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  copy->assign(bytes, bytes + static_cast<size_t>(wanted));
}

}  // namespace

Dib TakeDib(ResultCode result, HLOCAL header, HLOCAL bits) {
  Dib dib;
  dib.result = result;
  if (result != kResultSuccess) return dib;
  if (header != nullptr) {
    BlockSize size;
    // A header block of unknown size is read as far as its header says, as
    // any host would.
    size_t available = QueryBlockSize(header, &size) ? size.bytes : static_cast<size_t>(-1);
    dib.readable = ReadDibLayout(header, available, &dib.layout);
    // Without a layout only the fixed part is worth keeping.
    CopyBlock(header, dib.readable ? dib.layout.headerSize : 40, &dib.header, &dib.headerBlockKnown,
              &dib.headerBlock);
  }
  if (bits != nullptr) {
    // Without a readable header nothing is described, so pixels are kept only when the block's
    // exact size is known.
    uint64_t described = dib.readable ? dib.layout.pixelSize : 0;
    // A profile after the rows belongs to the pixel block too.
    uint64_t profileEnd = static_cast<uint64_t>(dib.layout.profileOffset) + dib.layout.profileSize;
    // The profile offset counts from the header's start, while `bits` starts after the header.
    // With a 124-byte header, offset 1124 and size 500, the pixel block must reach 1624 - 124 =
    // 1500 bytes. A smaller offset lies inside the header and adds nothing.
    if (dib.readable && dib.layout.hasProfile && dib.layout.profileOffset >= dib.header.size()) {
      described = std::max<uint64_t>(described, profileEnd - dib.header.size());
    }
    CopyBlock(bits, described, &dib.pixels, &dib.pixelBlockKnown, &dib.pixelBlock);
  }
  // One block alone is no picture, even if its header was read well.
  if (header == nullptr || bits == nullptr) dib.readable = false;
  FreeBlock(header);
  FreeBlock(bits);
  return dib;
}

Dib CallGetPicture(GetPictureFunction function, const void* source, LONG_PTR length, uint32_t flags,
                   ProgressCallback progress, LONG_PTR userData) {
  HLOCAL header = nullptr;
  HLOCAL bits = nullptr;
  auto start = std::chrono::steady_clock::now();
  ResultCode result = function(source, length, flags, &header, &bits, progress, userData);
  // The clock stops before TakeDib, so copying and freeing don't count as decoding time.
  double milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  Dib dib = TakeDib(result, header, bits);
  dib.milliseconds = milliseconds;
  return dib;
}

Dib DecodeFile(const PluginModule& module, const std::string& ansiName, ProgressCallback progress,
               LONG_PTR userData) {
  return CallGetPicture(module.getPicture, ansiName.c_str(), 0, kInputFile, progress, userData);
}

Dib DecodeFileW(const PluginModule& module, const std::basic_string<WCHAR>& name, ProgressCallback progress,
                LONG_PTR userData) {
  return CallGetPicture(module.getPictureW, name.c_str(), 0, kInputFile, progress, userData);
}

Dib DecodeMemory(const PluginModule& module, const std::vector<unsigned char>& bytes, ProgressCallback progress,
                 LONG_PTR userData) {
  // An empty picture still comes from a real address.
  static const unsigned char nothing = 0;
  // An empty vector's data() may be null, which a plug-in could take for a missing source.
  const void* source = bytes.empty() ? &nothing : bytes.data();
  return CallGetPicture(module.getPicture, source, static_cast<LONG_PTR>(bytes.size()), kInputMemory, progress,
                        userData);
}

int32_t WINAPI RecordProgress(int32_t done, int32_t total, LONG_PTR userData) {
  progressReports.push_back({done, total, userData});
  return progressAnswer;
}

std::vector<unsigned char> BmpFile(const Dib& dib) {
  // The vector starts zeroed, which leaves the reserved bytes 6 to 9 at 0.
  std::vector<unsigned char> file(14 + dib.header.size() + dib.pixels.size());
  file[0] = 'B';
  file[1] = 'M';
  Write32(&file[2], static_cast<uint32_t>(file.size()));
  // A 40-byte header puts the pixels at 14 + 40 = 54.
  Write32(&file[10], static_cast<uint32_t>(14 + dib.header.size()));
  // The test is needed because with both blocks empty, index 14 would lie past the end of the
  // file.
  if (!dib.header.empty()) memcpy(&file[14], dib.header.data(), dib.header.size());
  if (!dib.pixels.empty()) memcpy(&file[14 + dib.header.size()], dib.pixels.data(), dib.pixels.size());
  return file;
}

// A path without a separator comes back whole; one that ends in a separator gives an empty name.
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
