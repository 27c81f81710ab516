// velmora-host decode MODULE FILE... [-o DIR]: each file through file input
// and memory input, the DIB written as a BMP file.
#include <stdio.h>

#include <algorithm>
#include <filesystem>

#include "velmora-host/commands.h"
#include "velmora-host/tool_support.h"

namespace {

// Overwrites the last progress line on the terminal.
void ShowProgress(const std::string& text, size_t* shown) {
  // Trailing spaces cover what a longer earlier text left behind: after 20 bytes, a text of 12
  // gets 8 spaces. An empty text therefore blanks the line, and the final carriage return leaves
  // the cursor at its start.
  std::string line = text;
  if (line.size() < *shown) line.append(*shown - line.size(), ' ');
  fprintf(stderr, "\r%s\r", line.c_str());
  fflush(stderr);
  *shown = text.size();
}

// An empty folder gets no slash, since "/" alone would turn a relative name into one at the root.
std::string OutputPath(const DecodeOptions& options, const std::string& input) {
  if (!options.outputFile.empty()) return options.outputFile;
  std::string folder = options.outputFolder;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + BaseName(input) + ".bmp";
}

// Only A to Z change, whatever the locale; the bytes of longer UTF-8 characters pass through as
// they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Two files of one name (a/x.png, b/x.png) would make one BMP file: empty
// when none do, otherwise the complaint. Letters compare in either case, as
// Windows folders do.
std::string OutputClash(const DecodeOptions& options) {
  if (!options.outputFile.empty()) return "";
  std::vector<std::string> keys;
  for (const std::string& input : options.files) {
    std::string key = OutputPath(options, input);
    std::transform(key.begin(), key.end(), key.begin(), Lower);
    auto same = std::find(keys.begin(), keys.end(), key);
    if (same != keys.end()) {
      // One key is pushed per input, so a key's index is also its input's. With a/x.png, c/y.png
      // and b/X.png, the third key matches index 0 and the complaint names a/x.png and b/X.png.
      const std::string& first = options.files[same - keys.begin()];
      return first + " and " + input + " would both be written to " + OutputPath(options, first) +
             ": decode them into different folders";
    }
    keys.push_back(key);
  }
  return "";
}

Json Attempt(const Dib& dib) {
  return {{"result", dib.result}, {"milliseconds", dib.milliseconds}};
}

// Decodes one file, writes its BMP and reports it; false on any failure.
bool DecodeOne(const PluginModule& module, const DecodeOptions& options, const std::string& input,
               Json* report) {
  std::string output = OutputPath(options, input);
  std::string error;
  std::vector<unsigned char> bytes;
  (*report)["input"] = input;
  // The input's name goes into the report before the first step that can fail, because Line reads
  // it for failed files too.
  if (!ReadWholeFile(input, &bytes, &error)) {
    (*report)["error"] = error;
    return false;
  }
  const char* fileExport = nullptr;
  Dib byFile = DecodeFileByName(module, input, &fileExport);
  // Memory input runs even when file input has succeeded: the report holds both attempts, and the
  // comparison below needs both DIBs.
  Dib byMemory = DecodeMemory(module, bytes);
  (*report)["fileInput"] = Attempt(byFile);
  (*report)["fileInput"]["export"] = fileExport;
  (*report)["memoryInput"] = Attempt(byMemory);
  // File input wins when it succeeds; the memory result stands in only when it fails. The file
  // counts as undecodable only if both fail.
  const Dib& chosen = byFile.result == kResultSuccess ? byFile : byMemory;
  if (chosen.result != kResultSuccess) {
    (*report)["error"] = "file input " + DescribeResult(byFile.result) + ", memory input " +
                         DescribeResult(byMemory.result);
    return false;
  }
  // The layout is used only after this test, so a report without "width" tells Line that no
  // readable picture was found.
  if (!chosen.readable) {
    (*report)["error"] = "the header block is no BITMAPINFO a host can read";
    return false;
  }
  (*report)["width"] = chosen.layout.width;
  (*report)["height"] = chosen.layout.rows;
  (*report)["bitCount"] = chosen.layout.bitCount;
  std::string difference;
  bool same = SamePicture(byFile, byMemory, &difference);
  (*report)["sameDib"] = same;
  if (!WriteWholeFile(output, BmpFile(chosen), &error)) {
    (*report)["error"] = error;
    return false;
  }
  (*report)["output"] = output;
  // Differing DIBs make the file fail although its BMP has been written, so a report can hold
  // "output" while the process exits with failure.
  return same;
}

// The fields present decide the wording, and each optional one is tested before it is read. A file
// that could not be read gives just its name and the error; one whose BMP could not be written
// gives size and times first, then a comma and the error.
std::string Line(const Json& report) {
  std::string line = report["input"].get<std::string>() + ": ";
  if (report.contains("width")) {
    line += std::to_string(report["width"].get<int>()) + " x " + std::to_string(report["height"].get<int>()) +
            ", " + std::to_string(report["bitCount"].get<int>()) + " bits";
  }
  char times[96];
  if (report.contains("fileInput") && report.contains("width")) {
    snprintf(times, sizeof times, ", file %.1f ms, memory %.1f ms",
             report["fileInput"]["milliseconds"].get<double>(), report["memoryInput"]["milliseconds"].get<double>());
    line += times;
  }
  if (report.contains("sameDib") && !report["sameDib"].get<bool>()) line += ", memory input gives another DIB";
  if (report.contains("error")) line += (report.contains("width") ? ", " : "") + report["error"].get<std::string>();
  if (report.contains("output")) line += " -> " + report["output"].get<std::string>();
  return line;
}

}  // namespace

int RunDecode(const DecodeOptions& options) {
  // Clashes are found before the module is loaded or a folder made, so a refused command leaves
  // nothing behind.
  std::string clash = OutputClash(options);
  if (!clash.empty()) {
    Complain(clash);
    return kExitUsage;
  }
  PluginModule module;
  if (!LoadModule(options.modulePath, &module)) return kExitFailure;
  if (!HasExport(reinterpret_cast<const void*>(module.getPicture), "GetPicture", options.modulePath)) {
    UnloadPluginModule(&module);
    return kExitFailure;
  }
  if (options.outputFile.empty()) {
    std::error_code error;
    // The error_code overload reports failure without throwing, so the module can still be
    // unloaded below. A folder that already exists is no error.
    std::filesystem::create_directories(std::filesystem::u8path(options.outputFolder), error);
    if (error) {
      Complain("cannot make " + options.outputFolder + ": " + error.message());
      UnloadPluginModule(&module);
      return kExitFailure;
    }
  }
  bool progress = options.files.size() > 1 && IsTerminal(stderr);
  size_t shown = 0;
  int status = kExitSuccess;
  Json reports = Json::array();
  for (size_t i = 0; i < options.files.size(); ++i) {
    if (progress) {
      ShowProgress("[" + std::to_string(i + 1) + "/" + std::to_string(options.files.size()) + "] " +
                       options.files[i],
                   &shown);
    }
    Json report;
    // A failed file does not stop the loop; it only fixes the exit status, which later successes
    // do not reset.
    if (!DecodeOne(module, options, options.files[i], &report)) status = kExitFailure;
    // The progress line is blanked before the result is printed, as stdout and stderr may share
    // one terminal.
    if (progress) ShowProgress("", &shown);
    if (options.json) {
      reports.push_back(report);
    } else {
      printf("%s\n", Line(report).c_str());
      // Flushing after each file puts its line out before the module starts on the next one, so a
      // crash there does not lose it. JSON is instead gathered into one array and printed after
      // the loop.
      fflush(stdout);
    }
  }
  if (options.json) PrintJson(reports);
  UnloadPluginModule(&module);
  return status;
}
