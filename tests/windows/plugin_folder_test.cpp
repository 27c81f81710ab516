// Installed as users install plug-ins: the plug-in and its wand DLL in one
// folder, a host in another that gets no help from PATH. Each case runs a
// small host in a fresh process (nothing loaded yet, its own current folder
// and PATH), which loads, asks, decodes, unloads, and does it all again.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/test_host.h"

namespace {

std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  std::string result = length > 0 && length < MAX_PATH ? std::string(full, length) : path;
  std::transform(result.begin(), result.end(), result.begin(), [](char c) { return c == '/' ? '\\' : c; });
  return result;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
  return text;
}

void Copy(const std::string& from, const std::string& folder, const std::string& name) {
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(CopyFileA(from.c_str(), (folder + "/" + name).c_str(), FALSE)) << "cannot copy " << from;
}

// This process's environment with PATH cut to the system folders, and the
// given folder before them if there is one.
std::vector<char> EnvironmentWithPath(const std::string& extraFolder) {
  char system[MAX_PATH], windows[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  GetWindowsDirectoryA(windows, MAX_PATH);
  std::string path = "PATH=" + (extraFolder.empty() ? "" : FullPath(extraFolder) + ";") + system + ";" + windows;
  std::vector<char> block;
  char* strings = GetEnvironmentStringsA();
  for (const char* entry = strings; *entry != 0; entry += strlen(entry) + 1) {
    if (_strnicmp(entry, "PATH=", 5) == 0) continue;
    block.insert(block.end(), entry, entry + strlen(entry) + 1);
  }
  FreeEnvironmentStringsA(strings);
  block.insert(block.end(), path.c_str(), path.c_str() + path.size() + 1);
  block.push_back(0);
  return block;
}

// The host's report, one line per round; empty when it did not run.
std::vector<std::string> RunHost(const std::string& host, const std::string& plugin,
                                 const std::string& picture, const std::string& currentFolder,
                                 const std::string& pathFolder, const std::string& reportFile) {
  std::string commandLine = "\"" + FullPath(host) + "\" \"" + FullPath(plugin) + "\" \"" +
                            FullPath(picture) + "\" \"" + FullPath(reportFile) + "\"";
  std::vector<char> command(commandLine.begin(), commandLine.end());
  command.push_back(0);
  std::vector<char> environment = EnvironmentWithPath(pathFolder);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::vector<std::string> lines;
  if (!CreateProcessA(FullPath(host).c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                      environment.data(), FullPath(currentFolder).c_str(), &startup, &process)) {
    ADD_FAILURE() << "cannot start the host: error " << GetLastError();
    return lines;
  }
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 300000), WAIT_OBJECT_0);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(exitCode, 0u);
  std::ifstream report(reportFile);
  for (std::string line; std::getline(report, line);) lines.push_back(Lower(line));
  return lines;
}

enum Where { kNowhere, kPluginFolder, kPathFolder, kCurrentFolder };

struct FolderRow {
  const char* what;
  Where library;        // where the real wand DLL lies
  bool decoyInCurrent;  // another CORE_RL_wand_.dll in the host's current folder
  Where bound;          // which one the process holds after the rounds
  int supported;
  ResultCode decoded;
  const char* size;     // of the DIB
};

TEST(PluginFolderTest, PluginFindsItsOwnLibraryAndLivesWithoutOne) {
  const FolderRow rows[] = {
      // An import of the DLL at load time fails here with error 126.
      {"library beside the plug-in, none beside the host or on PATH", kPluginFolder, false, kPluginFolder, 1,
       kResultSuccess, "32x32"},
      // A plug-in that takes the standard search first binds to the decoy,
      // which lacks the wand functions.
      {"another library of the same name in the current folder", kPluginFolder, true, kPluginFolder, 1,
       kResultSuccess, "32x32"},
      // Without the standard search, an ImageMagick installed on PATH is
      // never found.
      {"library only on PATH", kPathFolder, false, kPathFolder, 1, kResultSuccess, "32x32"},
      // A plug-in that imports the DLL does not load at all; one that trusts
      // the table without a library crashes.
      {"no library anywhere", kNowhere, false, kNowhere, 0, kResultInternalError, "none"},
      // The standard search finds only the decoy: a library that lacks
      // entries is held but never called.
      {"only another library, lacking the wand functions", kNowhere, true, kCurrentFolder, 0,
       kResultInternalError, "none"},
  };
  std::string moduleFolder = std::filesystem::path(ModulePath()).parent_path().string();
  std::string wandLibrary = moduleFolder + "/" + VELMORA_WAND_LIBRARY;
  std::string pluginName = BaseName(ModulePath());
  for (const FolderRow& row : rows) {
    SCOPED_TRACE(row.what);
    std::string root = ScratchFolder();
    std::string hostFolder = root + "/host", plugins = root + "/plugins", current = root + "/pictures",
                pathFolder = root + "/imagemagick";
    Copy(VELMORA_FOLDER_HOST, hostFolder, "velmora_folder_host.exe");
    Copy(ModulePath(), plugins, pluginName);
    Copy(CorpusPath("pngsuite/png/basn2c08.png"), current, "picture.png");
    std::filesystem::create_directories(pathFolder);
    if (row.library == kPluginFolder) Copy(wandLibrary, plugins, VELMORA_WAND_LIBRARY);
    if (row.library == kPathFolder) Copy(wandLibrary, pathFolder, VELMORA_WAND_LIBRARY);
    if (row.decoyInCurrent) Copy(VELMORA_DECOY_WAND, current, VELMORA_WAND_LIBRARY);

    std::string bound = row.bound == kPluginFolder ? FullPath(plugins + "/" + VELMORA_WAND_LIBRARY)
                        : row.bound == kPathFolder    ? FullPath(pathFolder + "/" + VELMORA_WAND_LIBRARY)
                        : row.bound == kCurrentFolder ? FullPath(current + "/" + VELMORA_WAND_LIBRARY)
                                                      : "none";
    std::string expected = Lower("version=00IN supported=" + std::to_string(row.supported) +
                                 " decoded=" + std::to_string(row.decoded) + " size=" + row.size +
                                 " wand=" + bound);
    std::vector<std::string> rounds = RunHost(hostFolder + "/velmora_folder_host.exe", plugins + "/" + pluginName,
                                              current + "/picture.png", current, pathFolder,
                                              root + "/report.txt");
    // Load, decode, unload; load again and decode again.
    EXPECT_EQ(rounds, std::vector<std::string>(2, expected));
  }
}

}  // namespace
