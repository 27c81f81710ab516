/*
 * Stands between the plug-in module and the platform and image library functions it calls, so that
 * a test can count calls, make chosen ones fail and see what is still held. Platform functions are
 * replaced by definitions of the same name; wand functions are swapped when the module looks them
 * up through GetProcAddress. A typical call checks who made it, passes Enter, runs the real
 * function and records the outcome with Leave and Take, while a release goes through GiveBack
 * before the real call. ResetBoundary clears counts, switches and lists, but keeps the real wand
 * addresses, since the module may still hold pointers to the replacements.
 */
#include "faults/boundary.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>

#include "plugin/plugin_api.h"

namespace {

std::atomic<int> calls[kBoundaryCount];
std::atomic<int> successes[kBoundaryCount];
// Calls left until the one that fails, counted from FailCall and not from the last reset; 0 or
// less means nothing is armed.
std::atomic<int> failAt[kBoundaryCount];
std::atomic<bool> failEvery[kBoundaryCount];
std::atomic<bool> pixelOffsetOverridden{false};
std::atomic<uint32_t> pixelOffset{0};
// Negative means that Terminus runs as usual.
std::atomic<int> terminusExitCode{-1};

// Everything below is guarded by one lock: the module may call from several
// threads.
std::mutex stateLock;
std::vector<unsigned char> pingedBytes;
// Sets, so an address taken twice without a release in between is one entry.
std::set<const void*> held[kResourceCount];
std::vector<std::string> strays;
std::vector<std::string> loadedNames;
std::string hiddenFunction;

// Calls are counted only when they come from the plug-in module: the image
// library calls some of these functions itself.
bool FromModule(void* returnAddress) {
  // The address has to be the interposer's own return address; one taken inside a helper would
  // name this test code as the caller.
  Dl_info caller, plugin;
  if (dladdr(returnAddress, &caller) == 0) return false;
  // RTLD_NOLOAD only finds an object that is loaded already. It still adds a reference, which the
  // dlclose below gives back.
  void* module = dlopen(caller.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (module == nullptr) return false;
  void* anchor = dlsym(module, "GetPictureW");
  dlclose(module);
  // dlsym on a handle searches the object's dependencies as well, so finding the export is not
  // enough: it must lie in the same loaded object as the caller, which equal base addresses show.
  return anchor != nullptr && dladdr(anchor, &plugin) != 0 && plugin.dli_fbase == caller.dli_fbase;
}

// The real function: the first definition that the caller's module sees
// among itself and its own dependencies.
void* RealFunction(const char* name, void* returnAddress, void* self) {
  Dl_info caller;
  if (dladdr(returnAddress, &caller) == 0) abort();
  void* module = dlopen(caller.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  // A lookup through the module's own handle leaves out the global search order, where the
  // interposer could come first.
  void* function = module != nullptr ? dlsym(module, name) : nullptr;
  if (module != nullptr) dlclose(module);
  // Calling self would recurse without end, so a lookup that leads back to the interposer stops
  // the test run, as does one that finds nothing.
  if (function == nullptr || function == self) abort();
  return function;
}

// True when this call from the module is to fail.
bool Enter(Boundary boundary, bool fromModule) {
  if (!fromModule) return false;
  // Counted before any failure is decided, so Calls includes the calls that were made to fail.
  calls[boundary]++;
  if (failEvery[boundary]) return true;
  int armed = failAt[boundary].load();
  if (armed <= 0) return false;
  // Counts down to one failure: after FailCall(boundary, 3) two calls pass (3 to 2, 2 to 1), the
  // third reaches 0 and fails, and later calls pass again. If two threads both saw 1, one gets 0
  // and fails, the other gets -1 and passes.
  if (--failAt[boundary] == 0) return true;
  return false;
}

// A call that Enter made to fail returns before this in most interposers, so Calls minus Successes
// covers injected and real failures alike.
void Leave(Boundary boundary, bool fromModule, bool succeeded) {
  if (fromModule && succeeded) successes[boundary]++;
}

// Only what the module itself takes is recorded. A block that it hands to the host stays listed
// when the host frees it, because GiveBack ignores releases from outside the module.
void Take(Resource resource, bool fromModule, const void* address) {
  if (!fromModule || address == nullptr) return;
  std::lock_guard<std::mutex> hold(stateLock);
  held[resource].insert(address);
}

// Matches a release to what was taken at that address; anything else is a
// stray release, which the tests report.
void GiveBack(Resource resource, bool fromModule, const char* call, const void* address) {
  if (!fromModule) return;
  std::lock_guard<std::mutex> hold(stateLock);
  // Null is never recorded by Take, so a release of null from the module ends up as a stray too.
  if (held[resource].erase(address) == 1) return;
  char line[64];
  snprintf(line, sizeof line, "%s %p", call, address);
  strays.push_back(line);
}

}  // namespace

// Call it while the module holds nothing that it will release later: the held sets are emptied, so
// a release of something taken earlier would be reported as stray.
void ResetBoundary() {
  for (int i = 0; i < kBoundaryCount; ++i) {
    calls[i] = successes[i] = failAt[i] = 0;
    failEvery[i] = false;
  }
  // The offset itself can keep its old value, as it is read only while this flag is set.
  pixelOffsetOverridden = false;
  terminusExitCode = -1;
  std::lock_guard<std::mutex> hold(stateLock);
  pingedBytes.clear();
  for (std::set<const void*>& resources : held) resources.clear();
  strays.clear();
  loadedNames.clear();
  hiddenFunction.clear();
}

int Calls(Boundary boundary) { return calls[boundary]; }
int Successes(Boundary boundary) { return successes[boundary]; }
void FailCall(Boundary boundary, int nth) { failAt[boundary] = nth; }
void FailEveryCall(Boundary boundary) { failEvery[boundary] = true; }

// One name at a time; a second call replaces the first.
void HideFunction(const std::string& name) {
  std::lock_guard<std::mutex> hold(stateLock);
  hiddenFunction = name;
}

// Returns a copy made under the lock, so the test can walk it while the module goes on calling.
// The order is by address, not by time.
std::vector<const void*> Held(Resource resource) {
  std::lock_guard<std::mutex> hold(stateLock);
  return std::vector<const void*>(held[resource].begin(), held[resource].end());
}

std::vector<std::string> StrayReleases() {
  std::lock_guard<std::mutex> hold(stateLock);
  return strays;
}

std::vector<std::string> LoadedNames() {
  std::lock_guard<std::mutex> hold(stateLock);
  return loadedNames;
}

std::vector<unsigned char> LastPingedBytes() {
  std::lock_guard<std::mutex> hold(stateLock);
  return pingedBytes;
}

void OverridePixelOffset(uint32_t offset) {
  pixelOffset = offset;
  // Set after the value, so a thread that sees the flag also sees the new offset.
  pixelOffsetOverridden = true;
}

void ExitOnTerminus(int code) { terminusExitCode = code; }

// Each interposer: count, fail when armed, else forward.
#define FORWARD(Type, name, self) \
  reinterpret_cast<Type>(RealFunction(name, __builtin_return_address(0), reinterpret_cast<void*>(self)))

extern "C" {

// C linkage keeps the plain name, under which the dynamic linker can bind the module's calls here
// and dlsym finds the real definition.
HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kCreateFile, fromModule)) return INVALID_HANDLE_VALUE;
  auto real = FORWARD(decltype(&CreateFileW), "CreateFileW", &CreateFileW);
  HANDLE file = real(fileName, access, share, security, disposition, flags, templateFile);
  Leave(kCreateFile, fromModule, file != INVALID_HANDLE_VALUE);
  // The failure value is not null, so Take's own null check would let it through.
  if (file != INVALID_HANDLE_VALUE) Take(kFileHandle, fromModule, file);
  return file;
}

BOOL CloseHandle(HANDLE object) {
  bool fromModule = FromModule(__builtin_return_address(0));
  // An injected failure leaves the real handle open and still listed as held.
  if (Enter(kCloseHandle, fromModule)) return FALSE;
  // Taken off the list before the real close: afterwards another thread could be given the same
  // value, and its new entry would be the one erased.
  GiveBack(kFileHandle, fromModule, "CloseHandle", object);
  BOOL closed = FORWARD(decltype(&CloseHandle), "CloseHandle", &CloseHandle)(object);
  Leave(kCloseHandle, fromModule, closed);
  return closed;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
  bool fromModule = FromModule(__builtin_return_address(0));
  // sizeHigh is left alone. In ReadWholeFile it is then still 0, and 0xFFFFFFFF exceeds the limit
  // of 0xFFFFFFFF - 256, so the outcome is kWholeFileTooLarge.
  if (Enter(kGetFileSize, fromModule)) return INVALID_FILE_SIZE;
  DWORD size = FORWARD(decltype(&GetFileSize), "GetFileSize", &GetFileSize)(file, sizeHigh);
  // INVALID_FILE_SIZE can also be the low half of a real size, so the result alone does not tell
  // failure; each forwarded call counts as a success.
  Leave(kGetFileSize, fromModule, true);
  return size;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kReadFile, fromModule)) {
    // Reports an empty read, so ReadWholeFile zeroes its tail from the start of the block and
    // answers kWholeFileReadFailed.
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
  Take(kHeapBlock, fromModule, block);
  return block;
}

BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  bool fromModule = FromModule(__builtin_return_address(0));
  // The result is dropped: a release is counted, and uses up an armed failure, but always goes
  // through, so injection can't cause a leak of its own.
  Enter(kHeapFree, fromModule);
  GiveBack(kHeapBlock, fromModule, "HeapFree", block);
  BOOL freed = FORWARD(decltype(&HeapFree), "HeapFree", &HeapFree)(heap, flags, block);
  Leave(kHeapFree, fromModule, freed);
  return freed;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kLocalAlloc, fromModule)) return nullptr;
  HLOCAL block = FORWARD(decltype(&LocalAlloc), "LocalAlloc", &LocalAlloc)(flags, bytes);
  Leave(kLocalAlloc, fromModule, block != nullptr);
  Take(kLocalBlock, fromModule, block);
  return block;
}

HLOCAL LocalFree(HLOCAL block) {
  bool fromModule = FromModule(__builtin_return_address(0));
  Enter(kLocalFree, fromModule);
  GiveBack(kLocalBlock, fromModule, "LocalFree", block);
  HLOCAL left = FORWARD(decltype(&LocalFree), "LocalFree", &LocalFree)(block);
  // LocalFree answers null when it has freed the block and the handle itself when it has not.
  Leave(kLocalFree, fromModule, left == nullptr);
  return left;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kGetFileAttributes, fromModule)) return INVALID_FILE_ATTRIBUTES;
  DWORD attributes = FORWARD(decltype(&GetFileAttributesW), "GetFileAttributesW", &GetFileAttributesW)(fileName);
  Leave(kGetFileAttributes, fromModule, attributes != INVALID_FILE_ATTRIBUTES);
  return attributes;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kGetModuleFileName, fromModule)) return 0;
  DWORD length = FORWARD(decltype(&GetModuleFileNameW), "GetModuleFileNameW", &GetModuleFileNameW)(module, fileName, size);
  Leave(kGetModuleFileName, fromModule, length != 0);
  return length;
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kExpandEnvironment, fromModule)) return 0;
  DWORD length = FORWARD(decltype(&ExpandEnvironmentStringsW), "ExpandEnvironmentStringsW",
                         &ExpandEnvironmentStringsW)(source, destination, size);
  Leave(kExpandEnvironment, fromModule, length != 0);
  return length;
}

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (fromModule && fileName != nullptr) {
    std::string name;
    // Reduced to ASCII for easy comparison: each unit from 0x80 up becomes one question mark.
    for (size_t i = 0; fileName[i] != 0; ++i) name += static_cast<char>(fileName[i] < 0x80 ? fileName[i] : '?');
    std::lock_guard<std::mutex> hold(stateLock);
    loadedNames.push_back(name);
  }
  // Comes after the name is noted, so LoadedNames also lists attempts that were made to fail.
  if (Enter(kLoadLibrary, fromModule)) return nullptr;
  HMODULE library = FORWARD(decltype(&LoadLibraryExW), "LoadLibraryExW", &LoadLibraryExW)(fileName, file, flags);
  Leave(kLoadLibrary, fromModule, library != nullptr);
  return library;
}

}  // extern "C"

// The wand functions, with the library's types reduced to what passes here.
// GetProcAddress hands the module these in place of the library's, which it
// keeps for them to forward to.
namespace {

typedef void* Wand;

// Indexes realEntries, so kWandEntryCount has to stay last.
enum WandEntry {
  kGenesisEntry,
  kTerminusEntry,
  kNewWandEntry,
  kDestroyWandEntry,
  kReadImageBlobEntry,
  kPingImageBlobEntry,
  kSetFormatEntry,
  kGetImageBlobEntry,
  kExportImagePixelsEntry,
  kRelinquishMemoryEntry,
  kGetImageFormatEntry,
  kWandEntryCount,
};

// Filled by GetProcAddress, one slot for each function; a later lookup of the same name overwrites
// it.
std::atomic<void*> realEntries[kWandEntryCount];

template <typename Function>
Function Real(WandEntry entry) {
  void* function = realEntries[entry].load();
  if (function == nullptr) abort();
  return reinterpret_cast<Function>(function);
}

void Genesis(void) {
  bool fromModule = FromModule(__builtin_return_address(0));
  // There is no result through which to fail, so the call is only counted.
  Enter(kWandGenesis, fromModule);
  Real<void (*)(void)>(kGenesisEntry)();
  Leave(kWandGenesis, fromModule, true);
}

void Terminus(void) {
  // Checked before the caller is, and _exit runs no exit handlers or static destructors: the
  // process ends here with this status, which shows that the shutdown got as far as the library.
  if (terminusExitCode >= 0) _exit(terminusExitCode);
  bool fromModule = FromModule(__builtin_return_address(0));
  Enter(kWandTerminus, fromModule);
  Real<void (*)(void)>(kTerminusEntry)();
  Leave(kWandTerminus, fromModule, true);
}

Wand NewWand(void) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kNewWand, fromModule)) return nullptr;
  Wand wand = Real<Wand (*)(void)>(kNewWandEntry)();
  Leave(kNewWand, fromModule, wand != nullptr);
  Take(kWand, fromModule, wand);
  return wand;
}

Wand DestroyWand(Wand wand) {
  bool fromModule = FromModule(__builtin_return_address(0));
  Enter(kDestroyWand, fromModule);
  GiveBack(kWand, fromModule, "DestroyMagickWand", wand);
  Wand left = Real<Wand (*)(Wand)>(kDestroyWandEntry)(wand);
  // The library's function answers null after destroying a wand, so success is judged by the
  // argument instead.
  Leave(kDestroyWand, fromModule, wand != nullptr);
  return left;
}

unsigned ReadImageBlob(Wand wand, const void* blob, size_t length) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kReadImageBlob, fromModule)) return 0;
  unsigned read = Real<unsigned (*)(Wand, const void*, size_t)>(kReadImageBlobEntry)(wand, blob, length);
  Leave(kReadImageBlob, fromModule, read != 0);
  return read;
}

unsigned PingImageBlob(Wand wand, const void* blob, size_t length) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (fromModule) {
    const unsigned char* bytes = static_cast<const unsigned char*>(blob);
    std::lock_guard<std::mutex> hold(stateLock);
    // Copied before Enter, so the bytes are there even when the ping is made to fail, and they
    // outlast the caller's buffer. Each ping replaces the last.
    pingedBytes.assign(bytes, bytes + length);
  }
  if (Enter(kPingImageBlob, fromModule)) return 0;
  unsigned pinged = Real<unsigned (*)(Wand, const void*, size_t)>(kPingImageBlobEntry)(wand, blob, length);
  Leave(kPingImageBlob, fromModule, pinged != 0);
  return pinged;
}

unsigned SetFormat(Wand wand, const char* format) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kSetFormat, fromModule)) return 0;
  unsigned set = Real<unsigned (*)(Wand, const char*)>(kSetFormatEntry)(wand, format);
  Leave(kSetFormat, fromModule, set != 0);
  return set;
}

unsigned char* GetImageBlob(Wand wand, size_t* length) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kGetImageBlob, fromModule)) return nullptr;
  unsigned char* blob = Real<unsigned char* (*)(Wand, size_t*)>(kGetImageBlobEntry)(wand, length);
  // Bytes 10 to 13 are where a BMP file header keeps the offset of its pixels, lowest byte first:
  // 0x436 is written as 36 04 00 00. The length check keeps all four inside the blob.
  if (blob != nullptr && fromModule && pixelOffsetOverridden && *length >= 14) {
    uint32_t offset = pixelOffset;
    for (int i = 0; i < 4; ++i) blob[10 + i] = static_cast<unsigned char>(offset >> (8 * i));
  }
  Leave(kGetImageBlob, fromModule, blob != nullptr);
  Take(kBlob, fromModule, blob);
  return blob;
}

unsigned ExportImagePixels(Wand wand, ssize_t x, ssize_t y, size_t columns, size_t rows,
                           const char* map, int storage, void* pixels) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kExportImagePixels, fromModule)) return 0;
  unsigned exported =
      Real<unsigned (*)(Wand, ssize_t, ssize_t, size_t, size_t, const char*, int, void*)>(
          kExportImagePixelsEntry)(wand, x, y, columns, rows, map, storage, pixels);
  Leave(kExportImagePixels, fromModule, exported != 0);
  return exported;
}

// The format's name is the library's memory too, given back like a blob.
char* GetImageFormat(Wand wand) {
  bool fromModule = FromModule(__builtin_return_address(0));
  // Without Enter and Leave this call is neither counted nor made to fail; only its memory is
  // tracked.
  char* format = Real<char* (*)(Wand)>(kGetImageFormatEntry)(wand);
  Take(kBlob, fromModule, format);
  return format;
}

void* RelinquishMemory(void* memory) {
  bool fromModule = FromModule(__builtin_return_address(0));
  Enter(kRelinquishMemory, fromModule);
  GiveBack(kBlob, fromModule, "MagickRelinquishMemory", memory);
  void* left = Real<void* (*)(void*)>(kRelinquishMemoryEntry)(memory);
  Leave(kRelinquishMemory, fromModule, memory != nullptr);
  return left;
}

struct StandIn {
  const char* name;
  WandEntry entry;
  void* function;
};

// The names are matched exactly against what the module asks for; a function not listed here
// reaches the module as the library's own.
const StandIn kStandIns[] = {
    {"MagickWandGenesis", kGenesisEntry, reinterpret_cast<void*>(&Genesis)},
    {"MagickWandTerminus", kTerminusEntry, reinterpret_cast<void*>(&Terminus)},
    {"NewMagickWand", kNewWandEntry, reinterpret_cast<void*>(&NewWand)},
    {"DestroyMagickWand", kDestroyWandEntry, reinterpret_cast<void*>(&DestroyWand)},
    {"MagickReadImageBlob", kReadImageBlobEntry, reinterpret_cast<void*>(&ReadImageBlob)},
    {"MagickPingImageBlob", kPingImageBlobEntry, reinterpret_cast<void*>(&PingImageBlob)},
    {"MagickSetFormat", kSetFormatEntry, reinterpret_cast<void*>(&SetFormat)},
    {"MagickGetImageBlob", kGetImageBlobEntry, reinterpret_cast<void*>(&GetImageBlob)},
    {"MagickExportImagePixels", kExportImagePixelsEntry, reinterpret_cast<void*>(&ExportImagePixels)},
    {"MagickRelinquishMemory", kRelinquishMemoryEntry, reinterpret_cast<void*>(&RelinquishMemory)},
    {"MagickGetImageFormat", kGetImageFormatEntry, reinterpret_cast<void*>(&GetImageFormat)},
};

}  // namespace

extern "C" FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  bool fromModule = FromModule(__builtin_return_address(0));
  if (Enter(kGetProcAddress, fromModule)) return nullptr;
  if (fromModule && name != nullptr) {
    std::lock_guard<std::mutex> hold(stateLock);
    // The lookup has been counted by now, but not as a success, and the module sees the function
    // as missing from the library.
    if (hiddenFunction == name) return nullptr;
  }
  FARPROC function = FORWARD(decltype(&GetProcAddress), "GetProcAddress", &GetProcAddress)(module, name);
  Leave(kGetProcAddress, fromModule, function != nullptr);
  // A function that the library lacks stays null and gets no replacement, so the module can still
  // notice its absence.
  if (!fromModule || function == nullptr || name == nullptr) return function;
  for (const StandIn& standIn : kStandIns) {
    if (strcmp(standIn.name, name) != 0) continue;
    // Stored before the replacement is returned, since Real aborts on an empty slot.
    realEntries[standIn.entry] = reinterpret_cast<void*>(function);
    return reinterpret_cast<FARPROC>(standIn.function);
  }
  return function;
}
