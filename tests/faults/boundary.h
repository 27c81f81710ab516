// Fault injection at velmora's two boundaries, for the native module. The
// test program defines the platform services that velmora calls, so the
// module's calls reach these first; among them GetProcAddress, which hands
// the module this program's stand-ins for the wand functions in place of the
// library's. Each counts the calls made from the module, fails them when a
// fault is armed, and otherwise forwards to the real function. What the
// module takes (files, heap and local blocks, wands, blobs) is tracked by
// address, and each release is matched to what it gives back.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

enum Boundary {
  kCreateFile,
  kCloseHandle,
  kGetFileSize,
  kReadFile,
  kHeapAlloc,
  kHeapFree,
  kLocalAlloc,
  kLocalFree,
  kLoadLibrary,
  kGetProcAddress,
  kWandGenesis,
  kWandTerminus,
  kNewWand,
  kDestroyWand,
  kReadImageBlob,
  kPingImageBlob,
  kSetFormat,
  kGetImageBlob,
  kExportImagePixels,
  kRelinquishMemory,
  kGetFileAttributes,
  kGetModuleFileName,
  kExpandEnvironment,
  kBoundaryCount,
};

// What the module takes and must give back (or, for local blocks, hand over).
enum Resource {
  kFileHandle,
  kHeapBlock,
  kLocalBlock,
  kWand,
  kBlob,
  kResourceCount,
};

// Zeroes the counts, forgets what was held and disarms every fault.
void ResetBoundary();

// How many calls the module made, successful or not.
int Calls(Boundary boundary);
// How many of them succeeded (a handle, a block, a wand, a non-zero result).
int Successes(Boundary boundary);

// The module's next call (or its nth next) fails: a null or invalid result.
void FailCall(Boundary boundary, int nth = 1);
// Every call of the module fails until the next reset.
void FailEveryCall(Boundary boundary);

// GetProcAddress finds no function of this name, as in a library that lacks it.
void HideFunction(const std::string& name);

// What the module took of a kind since the last reset and has not given back.
std::vector<const void*> Held(Resource resource);
// Each release since the last reset of something the module did not hold (a
// wrong block, or one given back twice), as "LocalFree 0x...".
std::vector<std::string> StrayReleases();

// The file names that the module's LoadLibraryExW calls were given, in order.
std::vector<std::string> LoadedNames();

// What the module's last MagickPingImageBlob was handed.
std::vector<unsigned char> LastPingedBytes();

// MagickWandTerminus ends the process at once with this code.
void ExitOnTerminus(int code);

// MagickGetImageBlob hands the module a blob whose pixel offset is this.
void OverridePixelOffset(uint32_t offset);
