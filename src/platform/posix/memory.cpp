// The process heap and local memory both come from the C heap, so a host
// frees the plug-in's output blocks with free().
#include <stdlib.h>
#include <string.h>

#include "platform/posix/win32_services.h"

namespace {

// Its address is the one process heap's handle; the heap functions refuse
// every other.
char processHeap;

void* Allocate(SIZE_T bytes, bool zeroed) {
  if (bytes == 0) bytes = 1;  // a block of no bytes is still a block
  return zeroed ? calloc(1, bytes) : malloc(bytes);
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
