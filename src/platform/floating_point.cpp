#include "platform/floating_point.h"

#if defined(__i386__) || defined(__x86_64__)

namespace {

// The x87 unit: all six exceptions masked, rounding to nearest, and the
// precision that each system starts its threads with: a double's 53 bits on Windows, which
// the 32-bit build needs to compute what the 64-bit one does with SSE (at
// the unit's 64 bits a density of 11811 pixels a metre comes out 11810);
// the full 64 bits on other systems, whose long double is the unit's.
#if defined(_WIN32)
const uint16_t kLibraryControlWord = 0x027F;
#else
const uint16_t kLibraryControlWord = 0x037F;
#endif
// SSE: all six exceptions masked, rounding to nearest, denormals kept.
const uint32_t kLibraryMxcsr = 0x1F80;

}  // namespace

// Out of line, so that no arithmetic of a caller moves across them.
void EnterLibraryFloatingPoint(FloatingPointState* caller) {
  // fnstenv masks the x87 exceptions as it stores; fnclex clears the flags.
  __asm__ volatile("fnstenv %0" : "=m"(caller->x87Environment) : : "memory");
  __asm__ volatile("fnclex" : : : "memory");
  __asm__ volatile("fldcw %0" : : "m"(kLibraryControlWord) : "memory");
  __asm__ volatile("stmxcsr %0" : "=m"(caller->mxcsr) : : "memory");
  __asm__ volatile("ldmxcsr %0" : : "m"(kLibraryMxcsr) : "memory");
}

void LeaveLibraryFloatingPoint(const FloatingPointState& caller) {
  __asm__ volatile("ldmxcsr %0" : : "m"(caller.mxcsr) : "memory");
  // The x87 registers are empty at every call and return, as at the entry.
  __asm__ volatile("fldenv %0" : : "m"(caller.x87Environment) : "memory");
}

#else

void EnterLibraryFloatingPoint(FloatingPointState* caller) {
  fegetenv(&caller->environment);
  fesetenv(FE_DFL_ENV);
}

void LeaveLibraryFloatingPoint(const FloatingPointState& caller) { fesetenv(&caller.environment); }

#endif
