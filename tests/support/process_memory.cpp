/*
 * Asks the system for the process's peak resident memory, answering 0 when the Windows query fails
 * and scaling the kibibytes that Linux reports.
 */
#include "support/process_memory.h"

#if defined(_WIN32)
#  include <windows.h>
#  include <psapi.h>
#else
#  include <sys/resource.h>
#endif

uint64_t PeakProcessMemory() {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS counters;
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PeakWorkingSetSize;
#else
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
#endif
}
