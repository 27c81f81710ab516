// Fault injection at velmora's two boundaries, for the native module: the
// test program defines the platform services and the wand functions that
// velmora calls, so the module's calls reach these first. Each counts the
// calls made from the module, fails them when a fault is armed, and
// otherwise forwards to the real function.
#pragma once

#include <stdint.h>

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
  kWandGenesis,
  kWandTerminus,
  kNewWand,
  kDestroyWand,
  kReadImageBlob,
  kPingImageBlob,
  kSetFormat,
  kGetImageBlob,
  kRelinquishMemory,
  kBoundaryCount,
};

// Zeroes the counts and disarms every fault.
void ResetBoundary();

// How many calls the module made, successful or not.
int Calls(Boundary boundary);
// How many of them succeeded (a handle, a block, a wand, a non-zero result).
int Successes(Boundary boundary);

// The module's next call (or its nth next) fails: a null or invalid result.
void FailCall(Boundary boundary, int nth = 1);

// What the module's last MagickPingImageBlob was handed.
std::vector<unsigned char> LastPingedBytes();

// MagickGetImageBlob hands the module a blob whose pixel offset is this.
void OverridePixelOffset(uint32_t offset);
