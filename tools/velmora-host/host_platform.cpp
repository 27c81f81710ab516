/*
 * Gives the host one set of functions for console, arguments, files and child processes, in a
 * Windows and a POSIX form, of which the preprocessor keeps one. Text is UTF-8 on the caller's
 * side: the Windows form converts it at the system calls, the POSIX form passes the bytes through.
 * RunSelf starts this same executable again, waits for it and sorts its end into an exit status or
 * a crash name. ReportCrashesTo keeps the report's handle or descriptor in crashReport, where the
 * crash handlers write one line of JSON, so that file must stay open afterwards.
 */
#include "velmora-host/host_platform.h"

#include <signal.h>
#include <string.h>

#if defined(_WIN32)
#  include <io.h>
#  include <stdlib.h>
#  include <windows.h>
// After windows.h, which it needs.
#  include <shellapi.h>
#else
#  include <errno.h>
#  include <fcntl.h>
#  include <spawn.h>
#  include <sys/wait.h>
#  include <unistd.h>
extern char** environ;
#endif

#if defined(_WIN32)

namespace {

// The first call measures and the second fills. The length is passed explicitly, so no terminator
// is counted; empty text returns early because the API rejects a length of zero.
std::wstring WideFrom(UINT codePage, const std::string& text) {
  if (text.empty()) return std::wstring();
  int units = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
  return wide;
}

// Measures, then fills, like WideFrom. Characters the code page lacks become the system's default
// character, so a trip through the ANSI page can lose text.
std::string NarrowTo(UINT codePage, const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int bytes = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                  nullptr, nullptr);
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &text[0], bytes, nullptr,
                      nullptr);
  return text;
}

// Kept outside PrepareConsole because an atexit handler takes no arguments.
UINT consoleCodePage = 0;

void RestoreConsole() { SetConsoleOutputCP(consoleCodePage); }

}  // namespace

// The console keeps its code page after the program ends: put it back.
void PrepareConsole() {
  consoleCodePage = GetConsoleOutputCP();
  // Zero means the query failed, as it does without a console; then there is nothing to change or
  // restore.
  if (consoleCodePage == 0 || consoleCodePage == CP_UTF8) return;
  SetConsoleOutputCP(CP_UTF8);
  atexit(RestoreConsole);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  // argv holds text in the ANSI code page, so the UTF-16 command line is split afresh. If that
  // fails or yields another count than argc, argv itself is converted instead.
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
  // CreateFileW marks failure with INVALID_HANDLE_VALUE, not null; it is turned into 0, the
  // failure value of the POSIX form too.
  if (file == INVALID_HANDLE_VALUE) {
    *error = "cannot open " + path + ": error " + std::to_string(GetLastError());
    return 0;
  }
  return reinterpret_cast<UINT_PTR>(file);
}

void CloseProbeHandle(UINT_PTR handle) { CloseHandle(reinterpret_cast<HANDLE>(handle)); }

namespace {

// CommandLineToArgvW's rules: backslashes count only before a quote.
std::wstring Quoted(const std::wstring& argument) {
  // An empty argument must still be quoted, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  // The loop has no condition because the end of the argument needs a pass of its own, for
  // backslashes that stand before the closing quote.
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    for (; i < argument.size() && argument[i] == L'\\'; ++i) ++backslashes;
    if (i == argument.size()) {
      quoted.append(2 * backslashes, L'\\');
      break;
    }
    if (argument[i] == L'"') {
      // Each backslash is doubled and one more escapes the quote itself: one backslash before a
      // quote becomes three.
      quoted.append(2 * backslashes + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    quoted.push_back(argument[i]);
  }
  quoted.push_back(L'"');
  return quoted;
}

struct ExceptionName {
  DWORD code;
  const char* name;
};
const ExceptionName kExceptionNames[] = {
    {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},     {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
    {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},   {0xC0000095, "EXCEPTION_INT_OVERFLOW"},
    {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},  {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
    {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},        {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},   {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"}, {0x80000003, "EXCEPTION_BREAKPOINT"},
    {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"}, {0xC0000409, "STATUS_STACK_BUFFER_OVERRUN"},
    {0xC0000374, "STATUS_HEAP_CORRUPTION"},         {0xE06D7363, "a C++ exception"},
};

// Written into a buffer of the caller's: it runs on what is left of a
// crashed thread's stack.
void NameException(DWORD code, char* name, size_t size) {
  for (const ExceptionName& known : kExceptionNames) {
    if (known.code == code) {
      snprintf(name, size, "%s", known.name);
      return;
    }
  }
  // A code outside the table is shown as a number, such as "exception 0xC0000017".
  snprintf(name, size, "exception 0x%08lX", static_cast<unsigned long>(code));
}

HANDLE crashReport = INVALID_HANDLE_VALUE;

// Uses a stack buffer and WriteFile directly, because a crash may have left the heap or the stdio
// locks unusable. A name of 63 characters, the most OnException passes, makes a line of 77, which
// fits.
void WriteCrash(const char* name) {
  char line[96];
  snprintf(line, sizeof line, "{\"crash\": \"%s\"}\n", name);
  DWORD written = 0;
  WriteFile(crashReport, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
}

LONG WINAPI OnException(EXCEPTION_POINTERS* pointers) {
  DWORD code = pointers->ExceptionRecord->ExceptionCode;
  char name[64];
  NameException(code, name, sizeof name);
  WriteCrash(name);
  // The exception code becomes the exit status, so RunSelf in the parent sees a value of
  // 0x80000000 or more and names the same crash. The return below only satisfies the signature.
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

// The C runtime's abort() raises SIGABRT and then exits with 3.
void OnAbort(int) {
  WriteCrash("abort");
  // Status 3 lies below RunSelf's crash range, so the parent sees an ordinary exit with 3; only
  // the line in the report tells of the abort.
  TerminateProcess(GetCurrentProcess(), 3);
}

}  // namespace

ChildEnd RunSelf(const std::vector<std::string>& arguments) {
  ChildEnd end;
  std::wstring self(32768, L'\0');
  // The call returns the length without the terminator, which trims the buffer to the path.
  self.resize(GetModuleFileNameW(nullptr, &self[0], static_cast<DWORD>(self.size())));
  std::wstring command = Quoted(self);
  for (const std::string& argument : arguments) command += L" " + Quoted(WideFrom(CP_UTF8, argument));
  HANDLE output = nullptr;
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    // The duplicate is inheritable, as the child needs. It serves as the child's stdout and stderr
    // alike, which keeps the child's output out of this process's stdout.
    DuplicateHandle(GetCurrentProcess(), error, GetCurrentProcess(), &output, 0, TRUE, DUPLICATE_SAME_ACCESS);
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process = {};
  // Wine now and then fails a start with an internal error (1359) while its
  // server is busy; a later try starts the same process.
  DWORD startError = 0;
  for (int attempt = 0; attempt < 5 && !end.started; ++attempt) {
    // The waits are 200, 400, 600 and 800 ms, two seconds in all before the fifth and last try.
    // Errors other than the internal one end the loop at once.
    if (attempt > 0) Sleep(200 * attempt);
    end.started = CreateProcessW(self.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                 &startup, &process) != 0;
    if (!end.started) startError = GetLastError();
    if (!end.started && startError != ERROR_INTERNAL_ERROR) break;
  }
  if (!end.started) end.error = "cannot start a check process: error " + std::to_string(startError);
  // The child holds its own inherited copy, so this one is closed whether or not the start
  // succeeded.
  if (output != nullptr) CloseHandle(output);
  if (!end.started) return end;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  if (status >= 0x80000000u) {
    // An exception's code: what Windows makes the exit status of a process
    // that a crash ends.
    char name[64];
    NameException(status, name, sizeof name);
    end.crash = name;
  } else {
    end.exited = true;
    end.status = static_cast<int>(status);
  }
  return end;
}

void ReportCrashesTo(FILE* report) {
  crashReport = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(report)));
  // Without these flags a crash could open a dialog and keep the process alive, while RunSelf
  // waits for it without a time limit.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(OnException);
  signal(SIGABRT, OnAbort);
}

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

namespace {

struct SignalName {
  int number;
  const char* name;
};
const SignalName kCrashSignals[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGILL, "SIGILL"},
                                    {SIGFPE, "SIGFPE"},   {SIGABRT, "SIGABRT"}, {SIGTRAP, "SIGTRAP"},
                                    {SIGSYS, "SIGSYS"}};
const size_t kCrashSignalCount = sizeof kCrashSignals / sizeof kCrashSignals[0];

// Set by ReportCrashesTo before it installs the first handler.
int crashReport = -1;
// Made before any crash: a signal handler may only write them out.
char crashLines[kCrashSignalCount][48];
// A stack overflow leaves no stack for the handler but this one.
char crashStack[1 << 16];

void OnCrash(int number) {
  for (size_t i = 0; i < kCrashSignalCount; ++i) {
    if (kCrashSignals[i].number != number) continue;
    ssize_t written = write(crashReport, crashLines[i], strlen(crashLines[i]));
    (void)written;
  }
  // The default action is back (SA_RESETHAND); the signal, blocked while the
  // handler runs, ends the process as soon as it returns.
  raise(number);
}

}  // namespace

ChildEnd RunSelf(const std::vector<std::string>& arguments) {
  ChildEnd end;
  // The link names the running program itself, so neither the path it was started by nor the
  // search path matters.
  std::vector<std::string> all = {"/proc/self/exe"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of "all", which must not change or grow until the spawn
  // is done.
  for (std::string& argument : all) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes a copy of its stderr, as in the Windows form.
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  pid_t child = 0;
  int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number instead of setting errno.
  if (error != 0) {
    end.error = std::string("cannot start a check process: ") + strerror(error);
    return end;
  }
  end.started = true;
  int status = 0;
  // A signal arriving here can interrupt the wait without the child having ended, so the wait is
  // repeated.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    end.exited = true;
    end.status = WEXITSTATUS(status);
    return end;
  }
  // OnCrash raises the signal again under its default action, so the true signal shows up here.
  // One outside the table keeps its number: a killed child gives "signal 9".
  int number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  end.crash = "signal " + std::to_string(number);
  for (const SignalName& known : kCrashSignals) {
    if (known.number == number) end.crash = known.name;
  }
  return end;
}

void ReportCrashesTo(FILE* report) {
  crashReport = fileno(report);
  stack_t stack = {};
  stack.ss_sp = crashStack;
  stack.ss_size = sizeof crashStack;
  // The alternate stack holds only for the calling thread.
  sigaltstack(&stack, nullptr);
  for (size_t i = 0; i < kCrashSignalCount; ++i) {
    // Each line is ready before its handler is installed, so OnCrash finds the text complete. The
    // longest names have 7 letters and make 21 characters, well within 48.
    snprintf(crashLines[i], sizeof crashLines[i], "{\"crash\": \"%s\"}\n", kCrashSignals[i].name);
    struct sigaction action = {};
    action.sa_handler = OnCrash;
    // SA_ONSTACK moves the handler to crashStack, without which a stack overflow could not be
    // reported. SA_RESETHAND keeps the raise in OnCrash from entering the handler again.
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(kCrashSignals[i].number, &action, nullptr);
  }
}

#endif
