// velmora-host check MODULE [PICTURE...]: the host interface, check by check,
// one line each with its outcome and reason. Exit 0 only when none fails.
//
// The checks run in groups, each group in a process of its own
// (check_group.cpp), so that a plug-in that crashes cannot take the battery
// with it. A group writes one line of JSON per event into a report file:
//   {"begin": {"subject", "check"}}  calls for this check follow
//   {"subject", "check", "status", "detail"}  a check's outcome
//   {"slots": [...]}  the module's information texts
//   {"unloadable": true}  the module did not load (the group said why)
//   {"crash": "NAME"}  the plug-in crashed
// A group whose process ends in a crash fails the check it had begun.
#include <stdio.h>

#include <filesystem>
#include <random>

#include "velmora-host/commands.h"
#include "velmora-host/test_pictures.h"
#include "velmora-host/tool_support.h"

const char* const kGroupModule = "module";
const char* const kGroupPicture = "picture";
const char* const kGroupInputKinds = "input-kinds";
const char* const kGroupEmptyFile = "empty-file";

namespace {

struct Battery {
  bool json = false;
  Json checks = Json::array();
  int passed = 0;
  int failed = 0;
  int skipped = 0;
};

void Record(Battery* battery, Json check) {
  std::string status = check.value("status", "fail");
  if (status != "pass" && status != "skip") status = "fail";
  check["status"] = status;
  (status == "pass" ? battery->passed : status == "skip" ? battery->skipped : battery->failed)++;
  battery->checks.push_back(check);
  if (battery->json) return;
  std::string subject = check.value("subject", ""), name = check.value("check", ""), detail = check.value("detail", "");
  std::string line = (status == "fail" ? std::string("FAIL") : status) + "  ";
  if (!subject.empty()) line += subject + ": ";
  line += name;
  if (!detail.empty()) line += ": " + detail;
  printf("%s\n", line.c_str());
  fflush(stdout);
}

void Record(Battery* battery, const std::string& subject, const std::string& name, const char* status,
            const std::string& detail) {
  Record(battery, Json{{"subject", subject}, {"check", name}, {"status", status}, {"detail", detail}});
}

// What a group's process left behind.
struct GroupEnd {
  bool unloadable = false;
  std::vector<std::string> slots;
};

GroupEnd RunGroup(Battery* battery, const CheckGroupOptions& options) {
  GroupEnd group;
  ChildEnd end = RunSelf({"check-group", options.modulePath, "--group", options.group, "--report",
                          options.reportPath, "--folder", options.folder, "--subject", options.subject,
                          "--picture", options.picture});
  const std::string& about = options.subject;
  if (!end.started) {
    Record(battery, about, "the checks of this group", "fail", end.error);
    return group;
  }
  std::vector<unsigned char> bytes;
  std::string error;
  ReadWholeFile(options.reportPath, &bytes, &error);
  Json begun;  // the check whose calls were under way
  std::string crash = end.crash;
  std::string text(bytes.begin(), bytes.end());
  for (size_t start = 0; start < text.size();) {
    size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    // A line cut short by the crash is no JSON and is left out.
    Json line = Json::parse(text.substr(start, stop - start), nullptr, false);
    start = stop + 1;
    if (!line.is_object()) continue;
    if (line.contains("begin")) {
      begun = line["begin"];
    } else if (line.contains("crash")) {
      crash = line["crash"].get<std::string>();
    } else if (line.contains("slots")) {
      for (const Json& slot : line["slots"]) group.slots.push_back(slot.get<std::string>());
    } else if (line.contains("unloadable")) {
      group.unloadable = true;
    } else if (line.contains("status")) {
      Record(battery, line);
      begun = Json();
    }
  }
  if (!crash.empty()) {
    std::string detail = "the plug-in crashed: " + crash + "; the checks after it in this group did not run";
    if (begun.is_object()) {
      Record(battery, {{"subject", begun["subject"]}, {"check", begun["check"]}, {"status", "fail"},
                       {"detail", detail}, {"crash", crash}});
    } else {
      Record(battery, {{"subject", about}, {"check", "the checks of this group"}, {"status", "fail"},
                       {"detail", "the check process crashed outside any call into the plug-in: " + crash},
                       {"crash", crash}});
    }
  } else if (end.exited && end.status != kExitSuccess && !group.unloadable) {
    Record(battery, about, "the checks of this group", "fail",
           "the check process ended with exit status " + std::to_string(end.status));
  }
  return group;
}

// A folder of its own under the system's temporary folder.
bool MakeScratchFolder(std::string* folder, std::string* error) {
  std::error_code failure;
  std::filesystem::path base = std::filesystem::temp_directory_path(failure);
  std::random_device random;
  for (int attempt = 0; !failure && attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("velmora-check-" + Hex(random()).substr(2));
    if (std::filesystem::create_directory(candidate, failure)) {
      *folder = candidate.u8string();
      return true;
    }
  }
  *error = "cannot make a temporary folder: " + (failure ? failure.message() : "every name is taken");
  return false;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether an extension slot ("*.png;*.apng", "*.*") claims the file name, as
// hosts match it: by the extension, letters in either case.
bool Claims(const std::string& filter, const std::string& name) {
  size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  size_t start = 0;
  while (start <= filter.size()) {
    size_t stop = filter.find(';', start);
    if (stop == std::string::npos) stop = filter.size();
    std::string pattern = filter.substr(start, stop - start);
    start = stop + 1;
    size_t patternDot = pattern.find('.');
    if (patternDot == std::string::npos) continue;
    std::string wanted = pattern.substr(patternDot + 1);
    if (wanted == "*") return true;
    if (wanted.size() == extension.size() &&
        std::equal(wanted.begin(), wanted.end(), extension.begin(), [](char a, char b) { return Lower(a) == Lower(b); })) {
      return true;
    }
  }
  return false;
}

struct Subject {
  std::string name;
  std::string path;
};

}  // namespace

int RunCheck(const std::string& modulePath, const std::vector<std::string>& pictures, bool json) {
  std::string folder, error;
  if (!MakeScratchFolder(&folder, &error)) {
    Complain(error);
    return kExitFailure;
  }
  Battery battery;
  battery.json = json;
  int groups = 0;
  auto options = [&](const char* group, const Subject& subject) {
    CheckGroupOptions made;
    made.modulePath = modulePath;
    made.group = group;
    made.reportPath = folder + "/report-" + std::to_string(++groups) + ".jsonl";
    made.folder = folder;
    made.subject = subject.name;
    made.picture = subject.path;
    return made;
  };

  GroupEnd module = RunGroup(&battery, options(kGroupModule, {}));
  int status = kExitSuccess;
  if (module.unloadable) {
    status = kExitFailure;
  } else {
    std::vector<Subject> subjects;
    std::string claimed;
    for (size_t i = 2; i < module.slots.size(); i += 2) claimed += (claimed.empty() ? "" : ";") + module.slots[i];
    if (pictures.empty()) {
      // Pictures of the formats the module claims; hosts ask it about no
      // others.
      for (const TestPicture& picture : TestPictures()) {
        std::string path = folder + "/" + picture.name;
        if (!Claims(claimed, picture.name)) {
          Record(&battery, picture.name, "the checks of this picture", "skip",
                 "no extension slot claims it (the module claims \"" + claimed + "\")");
        } else if (!WriteWholeFile(path, picture.bytes, &error)) {
          Record(&battery, picture.name, "making it", "fail", error);
        } else {
          subjects.push_back({picture.name, path});
        }
      }
    } else {
      for (const std::string& path : pictures) subjects.push_back({path, path});
    }
    for (const Subject& subject : subjects) RunGroup(&battery, options(kGroupPicture, subject));
    // Any picture will do as the source of an input kind that does not
    // exist: the plug-in must not read it.
    Subject source{"", subjects.empty() ? folder + "/" + TestPictures()[0].name : subjects[0].path};
    if (subjects.empty()) WriteWholeFile(source.path, TestPictures()[0].bytes, &error);
    RunGroup(&battery, options(kGroupInputKinds, source));
    RunGroup(&battery, options(kGroupEmptyFile, {}));
  }

  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::u8path(folder), ignored);
  if (status != kExitSuccess) return status;  // the module did not load, as the group said
  int total = battery.passed + battery.failed + battery.skipped;
  if (json) {
    PrintJson({{"module", modulePath},
               {"checks", battery.checks},
               {"passed", battery.passed},
               {"failed", battery.failed},
               {"skipped", battery.skipped},
               {"ok", battery.failed == 0}});
  } else {
    printf("%d checks: %d passed, %d failed, %d skipped\n", total, battery.passed, battery.failed, battery.skipped);
  }
  return battery.failed == 0 ? kExitSuccess : kExitFailure;
}
