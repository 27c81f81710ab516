// The process heap and local memory both come from the C heap, so a host
// frees the plug-in's output blocks with free().
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include "platform/posix/win32_services.h"

namespace {

// Its address is the one process heap's handle; the heap functions refuse
// every other.
char processHeap;

// A block this large is mostly fresh from the kernel and not yet touched,
// and a DIB or a file's bytes are written into it from end to end: in pages
// of 2 MiB the first touch of 36 MB took 1.3 ms where pages of 4 KiB took
// 15, and the release 0.2 ms where they took 3.6. Only the whole huge pages
// inside the block are asked for, so nothing outside it is made resident.
const uintptr_t kHugePageBytes = uintptr_t(2) << 20;
const SIZE_T kHugePagesFrom = SIZE_T(4) << 20;

void AskForHugePages(void* block, SIZE_T bytes) {
#if defined(MADV_HUGEPAGE)
  if (block == nullptr || bytes < kHugePagesFrom) return;
  uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePageBytes - 1);
  // Only advice: a kernel without huge pages leaves the block as it is.
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

void* Allocate(SIZE_T bytes, bool zeroed) {
  if (bytes == 0) bytes = 1;  // a block of no bytes is still a block
  void* block = zeroed ? calloc(1, bytes) : malloc(bytes);
  AskForHugePages(block, bytes);
  return block;
}

}  // namespace

extern "C" HANDLE GetProcessHeap(void) { return &processHeap; }

extern "C" LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (heap != &processHeap) return nullptr;
  return Allocate(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
}

extern "C" BOOL HeapFree(HANDLE heap, DWORD, LPVOID block) {
  if (heap != &processHeap) return FALSE;
  free(block);
  return TRUE;
}

// Only fixed memory exists here: the handle is the block's address.
extern "C" HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  return Allocate(bytes, (flags & LMEM_ZEROINIT) != 0);
}

extern "C" HLOCAL LocalFree(HLOCAL block) {
  free(block);
  return nullptr;
}
