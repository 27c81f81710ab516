// velmora-host info MODULE: the texts of the information query and which of
// the ten exports the module has.
#include <stdio.h>

#include "velmora-host/commands.h"
#include "velmora-host/tool_support.h"

namespace {

void PrintSlots(const char* title, const std::vector<std::string>& slots) {
  printf("%s\n", title);
  for (size_t i = 0; i < slots.size(); ++i) {
    printf("  %2u %-10s  %s\n", static_cast<unsigned>(i), SlotRole(i), slots[i].c_str());
  }
  if (slots.empty()) printf("  (no answer in slot 0)\n");
}

// Slots 2 and 3, 4 and 5, ...: what a multi-format plug-in reads.
Json Formats(const std::vector<std::string>& slots) {
  // Starting from an array keeps the JSON value [] when there are no pairs, where an untouched
  // Json would print as null.
  Json formats = Json::array();
  // A last extensions slot with no name after it is left out: with five slots, 2 and 3 make a pair
  // and 4 is dropped.
  for (size_t i = 2; i + 1 < slots.size(); i += 2) {
    formats.push_back({{"extensions", slots[i]}, {"name", slots[i + 1]}});
  }
  return formats;
}

}  // namespace

int RunInfo(const std::string& modulePath, bool json) {
  PluginModule module;
  if (!LoadModuleWith(modulePath, &module, "GetPluginInfo")) return kExitFailure;
  std::vector<ExportEntry> exports = ExportsOf(module);
  bool hasAnsi = module.getPluginInfo != nullptr;
  bool hasWide = module.getPluginInfoW != nullptr;
  std::vector<std::string> ansi = hasAnsi ? ReadInfoSlots(module, false) : std::vector<std::string>();
  std::vector<std::string> wide = hasWide ? ReadInfoSlots(module, true) : std::vector<std::string>();
  // The texts are already copied into strings and the export list holds only flags and names, so
  // nothing below needs the module any more.
  UnloadPluginModule(&module);

  if (json) {
    Json out;
    out["module"] = modulePath;
    out["exports"] = Json::array();
    for (const ExportEntry& entry : exports) {
      out["exports"].push_back({{"ordinal", entry.ordinal}, {"name", entry.name}, {"present", entry.present}});
    }
    // A missing export gives null, while one that has no answer in slot 0 gives an empty array, so
    // a script can tell the two apart.
    out["GetPluginInfo"] = hasAnsi ? Json(ansi) : Json();
    out["GetPluginInfoW"] = hasWide ? Json(wide) : Json();
    out["formats"] = Formats(hasAnsi ? ansi : wide);
    PrintJson(out);
    return kExitSuccess;
  }

  printf("module %s\n", modulePath.c_str());
  printf("exports\n");
  for (const ExportEntry& entry : exports) {
    printf("  %2d %-16s %s\n", entry.ordinal, entry.name, entry.present ? "yes" : "missing");
  }
  if (hasAnsi) PrintSlots("GetPluginInfo", ansi);
  // Both lists were converted to UTF-8 when read, so this compares the texts themselves and not
  // their encodings.
  if (hasWide && hasAnsi && wide == ansi) {
    printf("GetPluginInfoW\n  the same texts\n");
  } else if (hasWide) {
    PrintSlots("GetPluginInfoW", wide);
  }
  return kExitSuccess;
}
