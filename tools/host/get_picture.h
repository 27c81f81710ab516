// GetPicture as a host calls it, and what the host keeps of the two blocks
// it hands over.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "host/dib_layout.h"
#include "host/plugin_module.h"

// What one GetPicture call handed over, copied out of its blocks, which are
// then freed. A block whose size is known exactly is copied whole, so that
// offsets into it (a profile after the pixels) still hold; otherwise as far
// as its header describes, and never past what the block is known to hold,
// so a block smaller than its header says shows as a short copy rather than
// a bad read.
struct Dib {
  ResultCode result = kResultNotProvided;
  bool readable = false;  // both blocks came, and the header is one ReadDibLayout reads
  DibLayout layout;
  std::vector<unsigned char> header;
  std::vector<unsigned char> pixels;
  bool headerBlockKnown = false;
  bool pixelBlockKnown = false;
  BlockSize headerBlock;
  BlockSize pixelBlock;
  double milliseconds = 0;
};

// Copies and frees the blocks of a call that answered `result`; for any
// result but success they are not the host's and are left alone.
Dib TakeDib(ResultCode result, HLOCAL header, HLOCAL bits);

Dib CallGetPicture(GetPictureFunction function, const void* source, LONG_PTR length, uint32_t flags,
                   ProgressCallback progress = nullptr, LONG_PTR userData = 0);
// File input through GetPicture (the name as the ANSI export takes it) or
// GetPictureW, and memory input through GetPicture.
Dib DecodeFile(const PluginModule& module, const std::string& ansiName, ProgressCallback progress = nullptr,
               LONG_PTR userData = 0);
Dib DecodeFileW(const PluginModule& module, const std::basic_string<WCHAR>& name,
                ProgressCallback progress = nullptr, LONG_PTR userData = 0);
Dib DecodeMemory(const PluginModule& module, const std::vector<unsigned char>& bytes,
                 ProgressCallback progress = nullptr, LONG_PTR userData = 0);

// A progress callback that records every report and answers
// `progressAnswer`: 0 goes on, anything else asks the plug-in to stop.
struct ProgressReport {
  int32_t done;
  int32_t total;
  LONG_PTR userData;
};
extern std::vector<ProgressReport> progressReports;
extern int32_t progressAnswer;
int32_t WINAPI RecordProgress(int32_t done, int32_t total, LONG_PTR userData);

// A BMP file that any viewer opens: a file header whose pixel offset is
// the header block's size, then both blocks as copied.
std::vector<unsigned char> BmpFile(const Dib& dib);

// The file's name without its folder ("/" and "\" both end a folder).
std::string BaseName(const std::string& path);
