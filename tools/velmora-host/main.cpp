// velmora-host: a command-line host for Susie image-input plug-ins ("00IN").
//   velmora-host info MODULE
//   velmora-host probe MODULE FILE...
//   velmora-host decode MODULE FILE... [-o DIR]   (or the old form: MODULE PICTURE OUT.bmp)
//   velmora-host check MODULE [PICTURE...]
#include <stdio.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>

#include "velmora-host/commands.h"
#include "velmora-host/tool_support.h"

namespace {

// The case of the letters does not matter, so OUT.BMP counts too. The length test comes first
// because size() - 4 would wrap around for a shorter path.
bool EndsWithBmp(const std::string& path) {
  if (path.size() < 4) return false;
  std::string suffix = path.substr(path.size() - 4);
  // The parameter is unsigned char because tolower must not be given the negative values that
  // UTF-8 bytes above 0x7F have in a signed char.
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
  return suffix == ".bmp";
}

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole();
  std::vector<std::string> arguments = Utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  // These pointers borrow the strings in arguments, so that vector must stay alive and unchanged
  // until parse has run.
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());

  CLI::App app{"Drives a Susie image-input plug-in (00IN: .spi, .sph, or velmora.so natively).", "velmora-host"};
  app.require_subcommand(1);
  // Wine passes Unix paths, which would read as Windows-style "/options".
  app.allow_windows_style_options(false);
  std::string modulePath;
  std::vector<std::string> files;
  bool json = false;
  const char* moduleHelp = "The plug-in to load";

  CLI::App* info = app.add_subcommand("info", "Show the information texts and which of the ten exports exist");
  CLI::App* probe = app.add_subcommand("probe", "Ask IsSupported and IsSupportedW by buffer and by handle");
  CLI::App* decode = app.add_subcommand("decode", "Decode each file into a BMP file (file and memory input)");
  CLI::App* check = app.add_subcommand("check", "Check the plug-in against the host interface");
  // The four commands write to the same modulePath and json. This works because
  // require_subcommand(1) lets just one of them be used in a run. The same holds for files, which
  // probe, decode and check share.
  for (CLI::App* command : {info, probe, decode, check}) {
    command->add_option("MODULE", modulePath, moduleHelp)->required();
    command->add_flag("--json", json, "Print JSON for scripts");
  }
  probe->add_option("FILE", files, "Files to ask about")->required();
  DecodeOptions decodeOptions;
  decode->add_option("FILE", files, "Pictures to decode")->required();
  CLI::Option* output =
      decode->add_option("-o,--output", decodeOptions.outputFolder, "Folder for the BMP files (made if missing)")
          ->capture_default_str();
  decode->footer(
      "Each FILE becomes DIR/<its name>.bmp. The old form MODULE PICTURE OUT.bmp (two files, the second\n"
      "ending in .bmp, no -o) decodes PICTURE into OUT.bmp.");
  check->add_option("PICTURE", files, "Pictures the plug-in reads (default: small BMP, PNG, GIF and PPM files it makes itself)");
  check->footer(
      "Each group of checks runs in a process of its own: a plug-in that crashes fails the check that\n"
      "called it, and the others go on. Exit status 0 only when every check passes.");
  // What check starts for each group of checks; not for people.
  CLI::App* checkGroup = app.add_subcommand("check-group", "")->group("");
  // The group's run has its own struct, with its own module path, and reads none of the variables
  // shared by the commands above. Subject and picture may be left out; the other four must be
  // given.
  CheckGroupOptions groupOptions;
  checkGroup->add_option("MODULE", groupOptions.modulePath)->required();
  checkGroup->add_option("--group", groupOptions.group)->required();
  checkGroup->add_option("--report", groupOptions.reportPath)->required();
  checkGroup->add_option("--folder", groupOptions.folder)->required();
  checkGroup->add_option("--subject", groupOptions.subject);
  checkGroup->add_option("--picture", groupOptions.picture);

  // CLI11 would take an unknown name for a stray argument.
  const std::vector<std::string> names = {"info", "probe", "decode", "check", "check-group"};
  // A first argument that begins with '-' goes on to CLI11, so --help still works without a
  // subcommand. An empty one reads as '\0' here and is refused as an unknown name. A new
  // subcommand must be added to names as well, or it is turned away before parsing.
  if (arguments.size() > 1 && arguments[1][0] != '-' &&
      std::find(names.begin(), names.end(), arguments[1]) == names.end()) {
    fprintf(stderr, "velmora-host: no subcommand %s: choose info, probe, decode or check (see --help)\n",
            arguments[1].c_str());
    return kExitUsage;
  }
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& error) {
    // CLI11 reports a request for help as a ParseError with exit code 0, and app.exit prints the
    // text. Real mistakes get one line on standard error and kExitUsage in place of CLI11's own
    // codes.
    if (error.get_exit_code() == 0) return app.exit(error);  // --help
    fprintf(stderr, "velmora-host: %s (see --help)\n", error.what());
    return kExitUsage;
  }

  // Just one subcommand was parsed, so when none of these four matches, it was decode.
  if (info->parsed()) return RunInfo(modulePath, json);
  if (probe->parsed()) return RunProbe(modulePath, files, json);
  if (check->parsed()) return RunCheck(modulePath, files, json);
  if (checkGroup->parsed()) return RunCheckGroup(groupOptions);
  decodeOptions.modulePath = modulePath;
  decodeOptions.json = json;
  // With the files a.png and out.bmp and no -o, outputFile becomes out.bmp and only a.png is left
  // to decode. The option is counted, not compared with its text, because outputFolder has a
  // default value even when -o is absent. Two pictures of which the second ends in .bmp need -o to
  // be decoded both.
  if (files.size() == 2 && output->count() == 0 && EndsWithBmp(files[1])) {
    decodeOptions.outputFile = files[1];
    files.pop_back();
  }
  decodeOptions.files = files;
  return RunDecode(decodeOptions);
}
