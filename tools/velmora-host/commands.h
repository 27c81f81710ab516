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
