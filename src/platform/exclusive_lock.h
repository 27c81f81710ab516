// Holds a lock for the rest of a scope, so that every path out releases it.
#pragma once

#include "platform/platform.h"

struct ExclusiveLock {
  explicit ExclusiveLock(SRWLOCK* lock) : lock(lock) { AcquireSRWLockExclusive(lock); }
  ~ExclusiveLock() { ReleaseSRWLockExclusive(lock); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

  SRWLOCK* lock;
};
