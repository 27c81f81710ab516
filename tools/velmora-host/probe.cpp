// velmora-host probe MODULE FILE...: IsSupported and IsSupportedW, each by
// buffer and by handle, one line per file.
#include <stdio.h>

#include "velmora-host/commands.h"
#include "velmora-host/tool_support.h"

namespace {

// What one export said about one file. RunProbe looks at buffer alone to decide whether the pair
// is shown, since Ask fills in handle straight after it or fails.
struct Answers {
  int32_t buffer = -1;  // -1: the export is missing
  int32_t handle = -1;
};

// A fresh handle for every call: the plug-in reads from the current position.
bool Ask(const PluginModule& module, bool wide, const std::string& path, const std::vector<unsigned char>& header,
         Answers* answers, std::string* error) {
  // Both names are kept in locals because the pointers handed to the plug-in must stay valid
  // through the two calls below.
  std::string ansiName = AnsiFromUtf8(path);
  std::basic_string<WCHAR> wideName = Utf16FromUtf8(path);
  auto ask = [&](UINT_PTR source) {
    return wide ? module.isSupportedW(wideName.c_str(), source) : module.isSupported(ansiName.c_str(), source);
  };
  // A copy per call, so that what one call may have changed never reaches the next.
  std::vector<unsigned char> buffer = header;
  answers->buffer = ask(reinterpret_cast<UINT_PTR>(buffer.data()));
  UINT_PTR handle = OpenProbeHandle(path, error);
  // The buffer answer is already stored by now, but the caller drops the whole file when this
  // returns false and reports the reason in error.
  if (handle == 0) return false;
  answers->handle = ask(handle);
  CloseProbeHandle(handle);
  return true;
}

// Only an answer of 1 counts as yes; 0 and all other values count as no. So {1, 1, 1, 1} is
// "supported", {0, 0} is "not supported" and {1, 0} is "answers differ".
const char* Verdict(const std::vector<int32_t>& answers) {
  bool yes = false, no = false;
  for (int32_t answer : answers) (answer == 1 ? yes : no) = true;
  return yes && !no ? "supported" : no && !yes ? "not supported" : "answers differ";
}

}  // namespace

int RunProbe(const std::string& modulePath, const std::vector<std::string>& files, bool json) {
  PluginModule module;
  if (!LoadModuleWith(modulePath, &module, "IsSupported")) return kExitFailure;
  // One file that fails sets the exit status for the whole run, but the files after it are still
  // asked about.
  int status = kExitSuccess;
  Json out = Json::array();
  for (const std::string& path : files) {
    std::vector<unsigned char> file, header;
    std::string error;
    Answers ansi, wide;
    bool asked = ReadWholeFile(path, &file, &error);
    if (asked) {
      header = HeaderBytes(file);
      if (module.isSupported != nullptr) asked = Ask(module, false, path, header, &ansi, &error);
      // The wide export is skipped once the ANSI one has failed, which keeps the first reason in
      // error.
      if (asked && module.isSupportedW != nullptr) asked = Ask(module, true, path, header, &wide, &error);
    }
    if (!asked) {
      status = kExitFailure;
      if (json) {
        // In JSON a failure is an entry of the array, so the output has one entry for each file,
        // in the order given.
        out.push_back({{"file", path}, {"error", error}});
      } else {
        Complain(error);
      }
      continue;
    }
    std::vector<int32_t> all;
    for (const Answers* answers : {&ansi, &wide}) {
      // The list gets two answers for each export asked, so the verdict also covers the ANSI and
      // wide exports disagreeing.
      if (answers->buffer != -1) all.insert(all.end(), {answers->buffer, answers->handle});
    }
    if (json) {
      Json entry = {{"file", path}, {"verdict", Verdict(all)}};
      entry["IsSupported"] = ansi.buffer == -1 ? Json()
                                               : Json{{"buffer", ansi.buffer}, {"handle", ansi.handle}};
      entry["IsSupportedW"] = wide.buffer == -1 ? Json()
                                                : Json{{"buffer", wide.buffer}, {"handle", wide.handle}};
      out.push_back(entry);
      continue;
    }
    std::string line = path + ": " + Verdict(all) + " (";
    if (ansi.buffer != -1) {
      line += "IsSupported buffer " + std::to_string(ansi.buffer) + ", handle " + std::to_string(ansi.handle);
    }
    if (wide.buffer != -1) {
      if (ansi.buffer != -1) line += "; ";
      line += "IsSupportedW buffer " + std::to_string(wide.buffer) + ", handle " + std::to_string(wide.handle);
    }
    printf("%s)\n", line.c_str());
  }
  // The array is printed once, after the loop, so that standard output holds a single JSON
  // document.
  if (json) PrintJson(out);
  UnloadPluginModule(&module);
  return status;
}
