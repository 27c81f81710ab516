// What velmora-host does differently on Windows, kept in one place. Paths and
// texts are UTF-8 everywhere else in the tool.
#pragma once

#include <stddef.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "plugin/plugin_api.h"

// Makes the console show the tool's UTF-8 output (Windows only).
void PrepareConsole();

// The command line as UTF-8 (Windows hands main() the ANSI code page).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

bool IsTerminal(FILE* stream);

// A name as the ANSI exports take it (the ANSI code page; UTF-8 natively),
// and back.
std::string AnsiFromUtf8(const std::string& text);
std::string Utf8FromAnsi(const std::string& text);

FILE* OpenFile(const std::string& path, const char* mode);

// An open file as IsSupported takes it: a HANDLE on Windows, natively the
// descriptor's number. 0 and a one-line reason when the file won't open.
UINT_PTR OpenProbeHandle(const std::string& path, std::string* error);
void CloseProbeHandle(UINT_PTR handle);

// How a check process ended: by exiting (`exited`, with `status`) or by a
// crash, named as the system names it ("SIGSEGV", "EXCEPTION_ACCESS_VIOLATION").
struct ChildEnd {
  bool started = false;
  bool exited = false;
  int status = 0;
  std::string crash;
  std::string error;  // why it did not start
};

// Runs this program again with these arguments (the first being the
// subcommand) and waits for it. Its standard output goes to our standard
// error, so that nothing a plug-in prints mixes with ours.
ChildEnd RunSelf(const std::vector<std::string>& arguments);

// For a process that calls into a plug-in: should the plug-in crash, one line
// {"crash": "NAME"} goes into `report` before the process ends as the crash
// would end it; no debugger or error box is started. Lines already written
// to `report` must have been flushed.
void ReportCrashesTo(FILE* report);
