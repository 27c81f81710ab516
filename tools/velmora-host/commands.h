// The subcommands, one per source file. Each answers the process's exit
// status: 0 success, 1 failure (usage errors never get this far).
#pragma once

#include <string>
#include <vector>

int RunInfo(const std::string& modulePath, bool json);
int RunProbe(const std::string& modulePath, const std::vector<std::string>& files, bool json);

struct DecodeOptions {
  std::string modulePath;
  std::vector<std::string> files;
  std::string outputFolder = ".";
  std::string outputFile;  // the old form: one picture into this file
  bool json = false;
};
int RunDecode(const DecodeOptions& options);

int RunCheck(const std::string& modulePath, const std::vector<std::string>& pictures, bool json);

// One group of check's checks, in a process of its own (the hidden
// subcommand "check-group"): the module and its information query, one
// picture, the input kinds that do not exist, or a zero-byte file.
extern const char* const kGroupModule;
extern const char* const kGroupPicture;
extern const char* const kGroupInputKinds;
extern const char* const kGroupEmptyFile;
struct CheckGroupOptions {
  std::string modulePath;
  std::string group;
  std::string reportPath;  // where the lines of JSON go
  std::string folder;      // the run's scratch folder
  std::string subject;     // what the picture's checks are about
  std::string picture;     // the picture's path
};
int RunCheckGroup(const CheckGroupOptions& options);
