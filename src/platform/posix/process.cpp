// Process-wide services: locks and the crash filter.
#include "platform/posix/win32_services.h"

extern "C" void AcquireSRWLockExclusive(SRWLOCK* lock) { pthread_mutex_lock(&lock->mutex); }

extern "C" void ReleaseSRWLockExclusive(SRWLOCK* lock) { pthread_mutex_unlock(&lock->mutex); }

namespace {

LPTOP_LEVEL_EXCEPTION_FILTER exceptionFilter = nullptr;

}  // namespace

extern "C" LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  // The swap is one atomic step: of two threads that set a filter together, the later gets the
  // earlier's filter back. The first call gets null.
  return __atomic_exchange_n(&exceptionFilter, filter, __ATOMIC_ACQ_REL);
}
