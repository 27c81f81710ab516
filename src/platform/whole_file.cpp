/*
 * Reads a file in the order open, size, allocate, read, close; the outputs are cleared first, so
 * an early return leaves a null block and a zero count.
 */
#include "platform/whole_file.h"

#include <string.h>

WholeFileOutcome ReadWholeFile(const WCHAR* fileName, DWORD shareMode, DWORD flagsAndAttributes,
                               unsigned char** block, DWORD* bytesRead) {
  *block = nullptr;
  *bytesRead = 0;
  HANDLE file = CreateFileW(fileName, GENERIC_READ, shareMode, nullptr, OPEN_EXISTING,
                            flagsAndAttributes, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kWholeFileNotOpened;
  // A failed size query answers INVALID_FILE_SIZE, which is too large too.
  DWORD sizeHigh = 0;
  DWORD size = GetFileSize(file, &sizeHigh);
  // The largest size taken is 0xFFFFFEFF: with the tail it makes 0xFFFFFFFF, and one more would
  // wrap to 0.
  if (sizeHigh != 0 || size > 0xFFFFFFFFu - kZeroTailBytes) {
    CloseHandle(file);
    return kWholeFileTooLarge;
  }
  unsigned char* bytes = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), 0, size + kZeroTailBytes));
  if (bytes == nullptr) {
    CloseHandle(file);
    return kWholeFileNoMemory;
  }
  DWORD count = 0;
  BOOL read = ReadFile(file, bytes, size, &count, nullptr);
  CloseHandle(file);
  // Keeps the tail inside the block whatever count the read reports.
  if (count > size) count = size;
  memset(bytes + count, 0, kZeroTailBytes);
  *block = bytes;
  *bytesRead = count;
  return read ? kWholeFileRead : kWholeFileReadFailed;
}
