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
