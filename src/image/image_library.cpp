#include "image/image_library.h"

#include <stdint.h>

#include <atomic>

#include "image/format_signature.h"
#include "image/security_policy.h"
#include "image/wand_library.h"
#include "platform/exclusive_lock.h"
#include "platform/floating_point.h"

namespace {

// 1 from the library's start until its shutdown at unload. Atomic because
// hosts call from several threads.
std::atomic<int32_t> libraryStarted{0};

// Set when no library could be loaded: the table then makes no wand, and no
// later call tries to load one again.
std::atomic<bool> libraryUnavailable{false};

SRWLOCK libraryLock = SRWLOCK_INIT;

}  // namespace

void EnsureImageLibrary() {
  if (libraryStarted.load(std::memory_order_acquire) != 0 ||
      libraryUnavailable.load(std::memory_order_acquire)) {
    return;
  }
  ExclusiveLock hold(&libraryLock);
  if (libraryStarted.load(std::memory_order_relaxed) != 0 ||
      libraryUnavailable.load(std::memory_order_relaxed)) {
    return;
  }
  if (!LoadWandLibrary()) {
    libraryUnavailable.store(true, std::memory_order_release);
    return;
  }
  // The library's start installs its own crash filter for the process; a
  // plug-in must not take over its host's crash handling.
  LPTOP_LEVEL_EXCEPTION_FILTER hostFilter = SetUnhandledExceptionFilter(nullptr);
  SetUnhandledExceptionFilter(hostFilter);
  wandLibrary.MagickWandGenesis();
  SetUnhandledExceptionFilter(hostFilter);
  // Before any wand reads data, and never loosened afterwards.
  ApplySecurityPolicy();
  ResolveFormatSignatures();
  libraryStarted.store(1, std::memory_order_release);
}

// The library's module stays loaded: freeing a library inside the unload
// callback is not safe, and a host that loads the plug-in again finds it.
void ShutDownImageLibrary() {
  if (libraryStarted.load(std::memory_order_acquire) == 0) return;
  // An unload comes on any thread of the host, in the host's state.
  LibraryFloatingPoint libraryFloatingPoint;
  wandLibrary.MagickWandTerminus();
  libraryStarted.store(0, std::memory_order_release);
}
