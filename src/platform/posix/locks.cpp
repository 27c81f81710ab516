/*
 * Maps exclusive SRW locking onto the pthread mutex inside the caller's SRWLOCK.
 */
#include "platform/posix/win32_services.h"

extern "C" void AcquireSRWLockExclusive(SRWLOCK* lock) { pthread_mutex_lock(&lock->mutex); }

extern "C" void ReleaseSRWLockExclusive(SRWLOCK* lock) { pthread_mutex_unlock(&lock->mutex); }
