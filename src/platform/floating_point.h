// The calling thread's floating-point state, put aside for the length of a
// call into the image library. Hosts leave any state: Delphi's run time
// unmasks the invalid-operation, divide and overflow exceptions, a mingw
// program's main thread computes at the x87 unit's full precision. The
// library, and velmora's own arithmetic with it, runs under the state it is
// built for: every exception masked, no flag raised, the system's precision
// and rounding to nearest.
#pragma once

#include <stdint.h>

#if defined(__i386__) || defined(__x86_64__)
struct FloatingPointState {
  unsigned char x87Environment[28];  // control, status (the flags) and tag words
  uint32_t mxcsr;                    // SSE's masks, flags and rounding
};
#else
#include <fenv.h>
struct FloatingPointState {
  fenv_t environment;
};
#endif

// Stores the caller's state and puts the library's in its place.
void EnterLibraryFloatingPoint(FloatingPointState* caller);

// Gives the caller its state back as it was, its exception flags included:
// what the library raised goes nowhere.
void LeaveLibraryFloatingPoint(const FloatingPointState& caller);

// The library's state for the rest of a scope, so that every path out gives
// the caller its own back.
struct LibraryFloatingPoint {
  LibraryFloatingPoint() { EnterLibraryFloatingPoint(&caller); }
  ~LibraryFloatingPoint() { LeaveLibraryFloatingPoint(caller); }
  LibraryFloatingPoint(const LibraryFloatingPoint&) = delete;
  LibraryFloatingPoint& operator=(const LibraryFloatingPoint&) = delete;

  FloatingPointState caller;
};
