// The module's process-wide state, shared by the boundary, the configuration
// and the image subsystems.
#pragma once

#include <stdint.h>

#include <atomic>

#include "platform/platform.h"

struct ModuleState {
  HINSTANCE moduleHandle;  // as the platform passed it to DllMain
  // velmora.cfg's text and 256 zero bytes, on the process heap until unload;
  // null until a configuration file has been read. Set only once slot 2 points
  // into it, so a caller that sees it set also sees the filter.
  std::atomic<char*> configText;
  // 1 from the image library's start until its shutdown at unload. Atomic
  // because hosts call from several threads.
  std::atomic<int32_t> libraryStarted;
};

extern ModuleState moduleState;

enum PluginInfoSlot {
  kApiVersionSlot = 0,
  kPluginNameSlot = 1,
  kExtensionFilterSlot = 2,
  kFormatNameSlot = 3,
  kPluginInfoSlots = 4,
};

// The four texts of the information query. Only slot 2 ever changes: the
// configuration points it into configText.
extern const char* PluginInfoTable[kPluginInfoSlots];

extern const char* const defaultFilter;

// Slot 2 is read and written atomically: a configuration file created while
// a host runs may be loaded by one thread as another reads the filter.
inline const char* CurrentExtensionFilter() {
  return __atomic_load_n(&PluginInfoTable[kExtensionFilterSlot], __ATOMIC_ACQUIRE);
}
inline void SetExtensionFilter(const char* filter) {
  __atomic_store_n(&PluginInfoTable[kExtensionFilterSlot], filter, __ATOMIC_RELEASE);
}
