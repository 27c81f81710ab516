#include "image/image_library.h"

#include <stdint.h>

#include <atomic>

#include "image/format_signature.h"
#include "image/magick_wand.h"
#include "image/security_policy.h"
#include "platform/exclusive_lock.h"

namespace {

// 1 from the library's start until its shutdown at unload. Atomic because
// hosts call from several threads.
std::atomic<int32_t> libraryStarted{0};

SRWLOCK libraryLock = SRWLOCK_INIT;

}  // namespace

void EnsureImageLibrary() {
  if (libraryStarted.load(std::memory_order_acquire) != 0) return;
  ExclusiveLock hold(&libraryLock);
  if (libraryStarted.load(std::memory_order_relaxed) != 0) return;
  // The library's start installs its own crash filter for the process; a
  // plug-in must not take over its host's crash handling.
  LPTOP_LEVEL_EXCEPTION_FILTER hostFilter = SetUnhandledExceptionFilter(nullptr);
  SetUnhandledExceptionFilter(hostFilter);
  MagickWandGenesis();
  SetUnhandledExceptionFilter(hostFilter);
  // Before any wand reads data, and never loosened afterwards.
  ApplySecurityPolicy();
  ResolveFormatSignatures();
  libraryStarted.store(1, std::memory_order_release);
}

void ShutDownImageLibrary() {
  if (libraryStarted.load(std::memory_order_acquire) == 0) return;
  MagickWandTerminus();
  libraryStarted.store(0, std::memory_order_release);
}
