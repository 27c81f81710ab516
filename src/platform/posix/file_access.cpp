// File services: a HANDLE is the descriptor's number.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/native_path.h"

namespace {

int Descriptor(HANDLE file) {
  intptr_t value = reinterpret_cast<intptr_t>(file);
  // The null handle is never a file, as on Windows.
  if (value <= 0 || value > INT32_MAX) return -1;
  return static_cast<int>(value);
}

}  // namespace

// Only what the plug-in asks for: an existing file, opened for reading. Like
// Windows, a folder cannot be opened this way.
extern "C" HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD, void*, DWORD disposition,
                              DWORD, HANDLE) {
  if (fileName == nullptr || access != GENERIC_READ || disposition != OPEN_EXISTING) {
    return INVALID_HANDLE_VALUE;
  }
  std::string path = NativePath(fileName);
  int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return INVALID_HANDLE_VALUE;
  if (descriptor == 0) {
    // Descriptor 0 would read as the null handle (standard input was closed).
    int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 1);
    close(descriptor);
    if (moved < 0) return INVALID_HANDLE_VALUE;
    descriptor = moved;
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    close(descriptor);
    return INVALID_HANDLE_VALUE;
  }
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(descriptor));
}

extern "C" DWORD GetFileSize(HANDLE file, DWORD* fileSizeHigh) {
  struct stat status;
  int descriptor = Descriptor(file);
  if (descriptor < 0 || fstat(descriptor, &status) != 0) return INVALID_FILE_SIZE;
  uint64_t size = static_cast<uint64_t>(status.st_size);
  if (fileSizeHigh != nullptr) *fileSizeHigh = static_cast<DWORD>(size >> 32);
  return static_cast<DWORD>(size);
}

// Reads until the count asked for or the end of the file, as Windows does.
extern "C" BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead,
                         void* overlapped) {
  if (bytesRead != nullptr) *bytesRead = 0;
  int descriptor = Descriptor(file);
  if (descriptor < 0 || overlapped != nullptr || (buffer == nullptr && bytesToRead > 0)) {
    return FALSE;
  }
  DWORD total = 0;
  while (total < bytesToRead) {
    size_t chunk = bytesToRead - total;
    if (chunk > (1u << 30)) chunk = 1u << 30;
    ssize_t count = read(descriptor, static_cast<char*>(buffer) + total, chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return FALSE;
    if (count == 0) break;
    total += static_cast<DWORD>(count);
  }
  // A read of nothing still asks the descriptor whether it can be read.
  if (bytesToRead == 0 && read(descriptor, buffer, 0) < 0) return FALSE;
  if (bytesRead != nullptr) *bytesRead = total;
  return TRUE;
}

extern "C" BOOL CloseHandle(HANDLE object) {
  int descriptor = Descriptor(object);
  return descriptor >= 0 && close(descriptor) == 0;
}

extern "C" DWORD GetFileAttributesW(LPCWSTR fileName) {
  if (fileName == nullptr) return INVALID_FILE_ATTRIBUTES;
  std::string path = NativePath(fileName);
  struct stat status;
  if (path.empty() || stat(path.c_str(), &status) != 0) return INVALID_FILE_ATTRIBUTES;
  // The plug-in asks only whether something of the name exists.
  return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}
