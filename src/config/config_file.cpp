#include "config/config_file.h"

#include <string.h>

#include <atomic>

#include "platform/exclusive_lock.h"
#include "platform/module_handle.h"
#include "platform/whole_file.h"

namespace {

// Slot 2 of the information query from load on, until a file supplies a value.
constexpr const char* defaultFilter = "*.*";

// velmora.cfg's text and its zero tail, on the process heap until unload;
// null until a configuration file has been read. Published only once
// extensionFilter points into it, so a caller that sees it set sees the filter.
std::atomic<char*> configText{nullptr};

// The filter in force. Atomic: a file created while a host runs may be loaded
// by one thread as another reads the filter.
std::atomic<const char*> extensionFilter{defaultFilter};

// Covers the test of configText and the load, for hosts that call from
// several threads.
SRWLOCK configLock = SRWLOCK_INIT;

size_t WideLength(const WCHAR* text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// Appends text to the path of length *used in a MAX_PATH buffer; false, with
// the path unchanged, when the result and its terminator would not fit.
bool AppendPath(WCHAR* path, size_t* used, const WCHAR* text) {
  size_t length = WideLength(text);
  if (*used + length + 1 > MAX_PATH) return false;
  for (size_t i = 0; i <= length; ++i) path[*used + i] = text[i];
  *used += length;
  return true;
}

// The candidate beside the module and the name tail ("\velmora.cfg") that the
// per-user folder takes; false when the module's path filled its buffer, so
// that no file of a cut name is ever looked for.
bool ModuleCandidate(WCHAR* candidate, const WCHAR** nameTail) {
  DWORD length = GetModuleFileNameW(ModuleHandle(), candidate, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  size_t dot = length;
  for (size_t i = 0; i < length; ++i) {
    if (candidate[i] == '.') dot = i;
  }
  // A path without any "." takes ".cfg" at its end, so the file is the
  // module's own name with ".cfg" added.
  if (dot + 5 > MAX_PATH) return false;
  static const WCHAR kExtension[] = WIDE(".cfg");
  for (size_t i = 0; i < 5; ++i) candidate[dot + i] = kExtension[i];
  *nameTail = nullptr;
  for (size_t i = 0; candidate[i] != 0; ++i) {
    if (candidate[i] == '\\') *nameTail = candidate + i;
  }
  return *nameTail != nullptr;
}

// "%APPDATA%\QUINDA" followed by the name tail; an empty text when the
// expansion or the whole path would not fit in MAX_PATH units.
void PerUserCandidate(WCHAR* candidate, const WCHAR* nameTail) {
  candidate[0] = 0;
  DWORD expanded = ExpandEnvironmentStringsW(WIDE("%APPDATA%"), candidate, MAX_PATH);
  if (expanded == 0 || expanded > MAX_PATH) {
    candidate[0] = 0;
    return;
  }
  size_t used = WideLength(candidate);
  if (!AppendPath(candidate, &used, WIDE("\\QUINDA")) || !AppendPath(candidate, &used, nameTail)) {
    candidate[0] = 0;
  }
}

}  // namespace

char* CutFilterValue(char* text) {
  char* equals = strchr(text, '=');
  if (equals == nullptr) return nullptr;
  char* value = equals + 1;
  while (*value == ' ') ++value;
  if (char* carriageReturn = strchr(value, '\r')) *carriageReturn = 0;
  return value;
}

namespace {

// The two candidates, formed at the first search and kept until unload: the
// module's path and the per-user folder stay what they were, so that a
// search while no file exists costs only the attribute queries.
WCHAR moduleCandidate[MAX_PATH];
WCHAR perUserCandidate[MAX_PATH];
bool candidatesFormed = false;

void FormCandidates() {
  const WCHAR* nameTail = nullptr;
  moduleCandidate[0] = 0;
  perUserCandidate[0] = 0;
  if (!ModuleCandidate(moduleCandidate, &nameTail)) {
    moduleCandidate[0] = 0;
    return;
  }
  PerUserCandidate(perUserCandidate, nameTail);
}

}  // namespace

void ResolveConfigPath(WCHAR* configPath) {
  if (!candidatesFormed) {
    FormCandidates();
    candidatesFormed = true;
  }
  // A per-user file can have attributes only inside a folder of that name,
  // so its query also answers for the folder.
  const WCHAR* chosen = nullptr;
  if (perUserCandidate[0] != 0 && GetFileAttributesW(perUserCandidate) != INVALID_FILE_ATTRIBUTES) {
    chosen = perUserCandidate;
  } else if (moduleCandidate[0] != 0 && GetFileAttributesW(moduleCandidate) != INVALID_FILE_ATTRIBUTES) {
    chosen = moduleCandidate;
  }
  configPath[0] = 0;
  if (chosen != nullptr) memcpy(configPath, chosen, (WideLength(chosen) + 1) * sizeof(WCHAR));
}

namespace {

// Reads the file unless one has been read; the caller holds configLock.
void LoadConfig() {
  if (configText.load(std::memory_order_acquire) != nullptr) return;
  WCHAR configPath[MAX_PATH];
  ResolveConfigPath(configPath);
  if (configPath[0] == 0) return;
  unsigned char* text = nullptr;
  DWORD bytesRead = 0;
  // Sharing allows reading only: a file another program is writing counts as
  // absent. So does a file too large for its tail, looked for again next
  // time. A failed read reports no bytes: the text is empty and counts as read.
  WholeFileOutcome outcome = ReadWholeFile(configPath, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL, &text,
                                           &bytesRead);
  if (outcome != kWholeFileRead && outcome != kWholeFileReadFailed) return;
  char* textBytes = reinterpret_cast<char*>(text);
  if (const char* value = CutFilterValue(textBytes)) extensionFilter.store(value, std::memory_order_release);
  configText.store(textBytes, std::memory_order_release);
}

}  // namespace

bool EnsureConfigLoaded() {
  if (configText.load(std::memory_order_acquire) == nullptr) {
    ExclusiveLock hold(&configLock);
    LoadConfig();
  }
  return configText.load(std::memory_order_acquire) != nullptr;
}

const char* CurrentExtensionFilter() { return extensionFilter.load(std::memory_order_acquire); }

void ReleaseConfig() {
  char* text = configText.exchange(nullptr);
  if (text != nullptr) HeapFree(GetProcessHeap(), 0, text);
}
