#include "faults/boundary.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <atomic>
#include <mutex>

#include "plugin/plugin_api.h"

namespace {

std::atomic<int> calls[kBoundaryCount];
std::atomic<int> successes[kBoundaryCount];
std::atomic<int> failAt[kBoundaryCount];
std::atomic<bool> pixelOffsetOverridden{false};
std::atomic<uint32_t> pixelOffset{0};
std::mutex pingedLock;
std::vector<unsigned char> pingedBytes;

// Calls are counted only when they come from the plug-in module: the image
// library calls some of these functions itself.
bool FromModule(void* returnAddress) {
  Dl_info caller, plugin;
  if (dladdr(returnAddress, &caller) == 0) return false;
  void* module = dlopen(caller.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (module == nullptr) return false;
  void* anchor = dlsym(module, "GetPictureW");
  dlclose(module);
  return anchor != nullptr && dladdr(anchor, &plugin) != 0 && plugin.dli_fbase == caller.dli_fbase;
}

// The real function: the first definition that the caller's module sees
// among itself and its own dependencies.
void* RealFunction(const char* name, void* returnAddress, void* self) {
  Dl_info caller;
  if (dladdr(returnAddress, &caller) == 0) abort();
  void* module = dlopen(caller.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  void* function = module != nullptr ? dlsym(module, name) : nullptr;
  if (module != nullptr) dlclose(module);
  if (function == nullptr || function == self) abort();
  return function;
}

// True when this call from the module is to fail.
bool Enter(Boundary boundary, bool fromModule) {
  if (!fromModule) return false;
  calls[boundary]++;
  int armed = failAt[boundary].load();
  if (armed <= 0) return false;
  if (--failAt[boundary] == 0) return true;
  return false;
}

void Leave(Boundary boundary, bool fromModule, bool succeeded) {
  if (fromModule && succeeded) successes[boundary]++;
}

}  // namespace

void ResetBoundary() {
  for (int i = 0; i < kBoundaryCount; ++i) calls[i] = successes[i] = failAt[i] = 0;
  pixelOffsetOverridden = false;
  std::lock_guard<std::mutex> hold(pingedLock);
  pingedBytes.clear();
}

std::vector<unsigned char> LastPingedBytes() {
  std::lock_guard<std::mutex> hold(pingedLock);
  return pingedBytes;
}

int Calls(Boundary boundary) { return calls[boundary]; }
int Successes(Boundary boundary) { return successes[boundary]; }
void FailCall(Boundary boundary, int nth) { failAt[boundary] = nth; }

void OverridePixelOffset(uint32_t offset) {
  pixelOffset = offset;
  pixelOffsetOverridden = true;
}

// Each interposer: count, fail when armed, else forward.
#define FORWARD(Type, name, self) \
  reinterpret_cast<Type>(RealFunction(name, __builtin_return_address(0), reinterpret_cast<void*>(self)))

extern "C" {

HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kCreateFile, fromModule)) return INVALID_HANDLE_VALUE;
  auto real = FORWARD(decltype(&CreateFileW), "CreateFileW", &CreateFileW);
  HANDLE file = real(fileName, access, share, security, disposition, flags, templateFile);
  Leave(kCreateFile, fromModule, file != INVALID_HANDLE_VALUE);
  return file;
}

BOOL CloseHandle(HANDLE object) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kCloseHandle, fromModule)) return FALSE;
  BOOL closed = FORWARD(decltype(&CloseHandle), "CloseHandle", &CloseHandle)(object);
  Leave(kCloseHandle, fromModule, closed);
  return closed;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kGetFileSize, fromModule)) return INVALID_FILE_SIZE;
  DWORD size = FORWARD(decltype(&GetFileSize), "GetFileSize", &GetFileSize)(file, sizeHigh);
  Leave(kGetFileSize, fromModule, true);
  return size;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kReadFile, fromModule)) {
    if (bytesRead != nullptr) *bytesRead = 0;
    return FALSE;
  }
  BOOL read = FORWARD(decltype(&ReadFile), "ReadFile", &ReadFile)(file, buffer, bytesToRead,
                                                                 bytesRead, overlapped);
  Leave(kReadFile, fromModule, read);
  return read;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kHeapAlloc, fromModule)) return nullptr;
  LPVOID block = FORWARD(decltype(&HeapAlloc), "HeapAlloc", &HeapAlloc)(heap, flags, bytes);
  Leave(kHeapAlloc, fromModule, block != nullptr);
  return block;
}

BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  bool fromModule = FromModule(__builtin_return_address(0));
  Enter(kHeapFree, fromModule);
  BOOL freed = FORWARD(decltype(&HeapFree), "HeapFree", &HeapFree)(heap, flags, block);
  Leave(kHeapFree, fromModule, freed);
  return freed;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kLocalAlloc, fromModule)) return nullptr;
  HLOCAL block = FORWARD(decltype(&LocalAlloc), "LocalAlloc", &LocalAlloc)(flags, bytes);
  Leave(kLocalAlloc, fromModule, block != nullptr);
  return block;
}

HLOCAL LocalFree(HLOCAL block) {
  bool fromModule = FromModule(__builtin_return_address(0));
  Enter(kLocalFree, fromModule);
  HLOCAL left = FORWARD(decltype(&LocalFree), "LocalFree", &LocalFree)(block);
  Leave(kLocalFree, fromModule, left == nullptr);
  return left;
}

// The wand functions, with the library's types reduced to what passes here.
typedef void* Wand;

void MagickWandGenesis(void) {
  bool fromModule = FromModule(__builtin_return_address(0));
  Enter(kWandGenesis, fromModule);
  FORWARD(void (*)(void), "MagickWandGenesis", &MagickWandGenesis)();
  Leave(kWandGenesis, fromModule, true);
}

void MagickWandTerminus(void) {
  bool fromModule = FromModule(__builtin_return_address(0));
  Enter(kWandTerminus, fromModule);
  FORWARD(void (*)(void), "MagickWandTerminus", &MagickWandTerminus)();
  Leave(kWandTerminus, fromModule, true);
}

Wand NewMagickWand(void) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kNewWand, fromModule)) return nullptr;
  Wand wand = FORWARD(Wand (*)(void), "NewMagickWand", &NewMagickWand)();
  Leave(kNewWand, fromModule, wand != nullptr);
  return wand;
}

Wand DestroyMagickWand(Wand wand) {
  bool fromModule = FromModule(__builtin_return_address(0));
  Enter(kDestroyWand, fromModule);
  Wand left = FORWARD(Wand (*)(Wand), "DestroyMagickWand", &DestroyMagickWand)(wand);
  Leave(kDestroyWand, fromModule, wand != nullptr);
  return left;
}

unsigned MagickReadImageBlob(Wand wand, const void* blob, size_t length) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kReadImageBlob, fromModule)) return 0;
  unsigned read = FORWARD(unsigned (*)(Wand, const void*, size_t), "MagickReadImageBlob",
                          &MagickReadImageBlob)(wand, blob, length);
  Leave(kReadImageBlob, fromModule, read != 0);
  return read;
}

unsigned MagickPingImageBlob(Wand wand, const void* blob, size_t length) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (fromModule) {
    const unsigned char* bytes = static_cast<const unsigned char*>(blob);
    std::lock_guard<std::mutex> hold(pingedLock);
    pingedBytes.assign(bytes, bytes + length);
  }
  if (Enter(kPingImageBlob, fromModule)) return 0;
  unsigned pinged = FORWARD(unsigned (*)(Wand, const void*, size_t), "MagickPingImageBlob",
                            &MagickPingImageBlob)(wand, blob, length);
  Leave(kPingImageBlob, fromModule, pinged != 0);
  return pinged;
}

unsigned MagickSetFormat(Wand wand, const char* format) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kSetFormat, fromModule)) return 0;
  unsigned set = FORWARD(unsigned (*)(Wand, const char*), "MagickSetFormat",
                         &MagickSetFormat)(wand, format);
  Leave(kSetFormat, fromModule, set != 0);
  return set;
}

unsigned char* MagickGetImageBlob(Wand wand, size_t* length) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kGetImageBlob, fromModule)) return nullptr;
  unsigned char* blob = FORWARD(unsigned char* (*)(Wand, size_t*), "MagickGetImageBlob",
                                &MagickGetImageBlob)(wand, length);
  if (blob != nullptr && fromModule && pixelOffsetOverridden && *length >= 14) {
    uint32_t offset = pixelOffset;
    for (int i = 0; i < 4; ++i) blob[10 + i] = static_cast<unsigned char>(offset >> (8 * i));
  }
  Leave(kGetImageBlob, fromModule, blob != nullptr);
  return blob;
}

void* MagickRelinquishMemory(void* memory) {
  bool fromModule = FromModule(__builtin_return_address(0));
  Enter(kRelinquishMemory, fromModule);
  void* left = FORWARD(void* (*)(void*), "MagickRelinquishMemory", &MagickRelinquishMemory)(memory);
  Leave(kRelinquishMemory, fromModule, memory != nullptr);
  return left;
}

}  // extern "C"
