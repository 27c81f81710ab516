#include "velmora-host/host_platform.h"

#if defined(_WIN32)
#  include <io.h>
#  include <stdlib.h>
#  include <windows.h>
// After windows.h, which it needs.
#  include <shellapi.h>
#else
#  include <errno.h>
#  include <fcntl.h>
#  include <string.h>
#  include <unistd.h>
#endif

#if defined(_WIN32)

namespace {

std::wstring WideFrom(UINT codePage, const std::string& text) {
  if (text.empty()) return std::wstring();
  int units = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
  return wide;
}

std::string NarrowTo(UINT codePage, const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int bytes = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                  nullptr, nullptr);
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &text[0], bytes, nullptr,
                      nullptr);
  return text;
}

UINT consoleCodePage = 0;

void RestoreConsole() { SetConsoleOutputCP(consoleCodePage); }

}  // namespace

// The console keeps its code page after the program ends: put it back.
void PrepareConsole() {
  consoleCodePage = GetConsoleOutputCP();
  if (consoleCodePage == 0 || consoleCodePage == CP_UTF8) return;
  SetConsoleOutputCP(CP_UTF8);
  atexit(RestoreConsole);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr || count != argc) {
    for (int i = 0; i < argc; ++i) arguments.push_back(Utf8FromAnsi(argv[i]));
  } else {
    for (int i = 0; i < count; ++i) arguments.push_back(NarrowTo(CP_UTF8, wide[i]));
  }
  if (wide != nullptr) LocalFree(wide);
  return arguments;
}

bool IsTerminal(FILE* stream) { return _isatty(_fileno(stream)) != 0; }

std::string AnsiFromUtf8(const std::string& text) { return NarrowTo(CP_ACP, WideFrom(CP_UTF8, text)); }
std::string Utf8FromAnsi(const std::string& text) { return NarrowTo(CP_UTF8, WideFrom(CP_ACP, text)); }

FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(WideFrom(CP_UTF8, path).c_str(), WideFrom(CP_UTF8, mode).c_str());
}

UINT_PTR OpenProbeHandle(const std::string& path, std::string* error) {
  HANDLE file = CreateFileW(WideFrom(CP_UTF8, path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = "cannot open " + path + ": error " + std::to_string(GetLastError());
    return 0;
  }
  return reinterpret_cast<UINT_PTR>(file);
}

void CloseProbeHandle(UINT_PTR handle) { CloseHandle(reinterpret_cast<HANDLE>(handle)); }

#else

void PrepareConsole() {}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool IsTerminal(FILE* stream) { return isatty(fileno(stream)) != 0; }

std::string AnsiFromUtf8(const std::string& text) { return text; }
std::string Utf8FromAnsi(const std::string& text) { return text; }

FILE* OpenFile(const std::string& path, const char* mode) { return fopen(path.c_str(), mode); }

UINT_PTR OpenProbeHandle(const std::string& path, std::string* error) {
  int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor == 0) {
    // Descriptor 0 would be the null handle, which is no file.
    int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 1);
    close(descriptor);
    descriptor = moved;
  }
  if (descriptor < 0) {
    *error = "cannot open " + path + ": " + strerror(errno);
    return 0;
  }
  return static_cast<UINT_PTR>(descriptor);
}

void CloseProbeHandle(UINT_PTR handle) { close(static_cast<int>(handle)); }

#endif
