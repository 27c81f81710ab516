// What the subcommands share: loading the module, files, texts and JSON.
#pragma once

#include <stddef.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/get_picture.h"
#include "velmora-host/host_platform.h"

// JSON keeps its keys in the order written, for people reading it.
using Json = nlohmann::ordered_json;

enum { kExitSuccess = 0, kExitFailure = 1, kExitUsage = 2 };

// One line on stderr: "velmora-host: message".
void Complain(const std::string& message);

// Both complain in one line when they answer false.
bool LoadModule(const std::string& path, PluginModule* module);
bool HasExport(const void* function, const char* name, const std::string& modulePath);
// Loads the module and requires the ANSI or the wide form of an export;
// false, with the module unloaded and a one-line error, otherwise.
bool LoadModuleWith(const std::string& path, PluginModule* module, const char* exportName);

// The ten exports by ordinal (1 to 5 the wide ones, 6 to 10 the ANSI ones).
struct ExportEntry {
  int ordinal;
  const char* name;
  bool present;
};
std::vector<ExportEntry> ExportsOf(const PluginModule& module);

std::basic_string<WCHAR> Utf16FromUtf8(const std::string& text);
std::string Utf8FromUtf16(const WCHAR* text, size_t length);

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* bytes, std::string* error);
bool WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error);

// "0xF0E1D2C3"
std::string Hex(uint64_t value);

// The meaning of a picture export's result; "unknown" for no result code.
const char* ResultName(ResultCode result);
bool IsResultCode(int32_t value);
std::string DescribeResult(ResultCode result);

// GetPictureW for a name the ANSI code page cannot spell (when the module has
// it), otherwise GetPicture; *name says which.
Dib DecodeFileByName(const PluginModule& module, const std::string& path, const char** name,
                     ProgressCallback progress = nullptr, LONG_PTR userData = 0);

// The answers of GetPluginInfo or GetPluginInfoW from slot 0 up to the first
// empty one, as UTF-8; a plug-in that never stops is cut off.
const int32_t kMaxInfoSlots = 256;
std::vector<std::string> ReadInfoSlots(const PluginModule& module, bool wide);
// "version", "name", then "extensions" and "format" by turns.
const char* SlotRole(size_t index);

// "240 x 180, 24 bits"
std::string DescribeDib(const Dib& dib);

// Texts that are no valid UTF-8 print with replacement characters.
void PrintJson(const Json& value);

// Whether two successful decodings show the same picture: the header fields
// a host reads (size, depth, compression, masks), the colours of the table
// and the pixel bits. What hosts never read is not compared: the padding
// after a row's last pixel, the reserved byte of each colour, colour-table
// entries past those described, anything after the pixels. Otherwise
// *difference says where they first differ.
bool SamePicture(const Dib& a, const Dib& b, std::string* difference);
