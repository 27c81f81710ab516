#include "image/image_library.h"

#include "image/format_signature.h"
#include "image/magick_wand.h"
#include "image/security_policy.h"
#include "plugin/module_state.h"

namespace {

SRWLOCK libraryLock = SRWLOCK_INIT;

}  // namespace

void EnsureImageLibrary() {
  if (moduleState.libraryStarted.load(std::memory_order_acquire) != 0) return;
  AcquireSRWLockExclusive(&libraryLock);
  if (moduleState.libraryStarted.load(std::memory_order_relaxed) == 0) {
    // The library's start installs its own crash filter for the process; a
    // plug-in must not take over its host's crash handling.
    LPTOP_LEVEL_EXCEPTION_FILTER hostFilter = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(hostFilter);
    MagickWandGenesis();
    SetUnhandledExceptionFilter(hostFilter);
    // Before any wand reads data, and never loosened afterwards.
    ApplySecurityPolicy();
    ResolveFormatSignatures();
    moduleState.libraryStarted.store(1, std::memory_order_release);
  }
  ReleaseSRWLockExclusive(&libraryLock);
}

void ShutDownImageLibrary() {
  if (moduleState.libraryStarted.load(std::memory_order_acquire) == 0) return;
  MagickWandTerminus();
  moduleState.libraryStarted.store(0, std::memory_order_release);
}
