#include "platform/whole_file.h"

#include <string.h>

namespace {

// The smallest page of the systems the plug-in runs on.
const DWORD kPageBytes = 4096;

}  // namespace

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
  if (sizeHigh != 0 || size > 0xFFFFFFFFu - kZeroTailBytes) {
    CloseHandle(file);
    return kWholeFileTooLarge;
  }
  unsigned char* bytes = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), 0, size + kZeroTailBytes));
  if (bytes == nullptr) {
    CloseHandle(file);
    return kWholeFileNoMemory;
  }
  // Each page written once before the read: a read into pages that nothing
  // has touched yet took Wine 28 ms for a 36 MB file, against 20 ms for the
  // touch and the read together.
  for (DWORD at = 0; at < size; at += kPageBytes) bytes[at] = 0;
  DWORD count = 0;
  BOOL read = ReadFile(file, bytes, size, &count, nullptr);
  CloseHandle(file);
  if (count > size) count = size;
  memset(bytes + count, 0, kZeroTailBytes);
  *block = bytes;
  *bytesRead = count;
  return read ? kWholeFileRead : kWholeFileReadFailed;
}
