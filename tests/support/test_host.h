// The host side of the tests: load velmora as a host does, call its exports,
// and read what comes back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/get_picture.h"

// Paths of the test run, which the environment may override: VELMORA_MODULE
// (the module under test), VELMORA_CORPUS (../shared/corpus), VELMORA_FIXTURES
// (pictures made for the tests) and VELMORA_SCRATCH (a folder they may write).
std::string EnvironmentPath(const char* variable, const char* otherwise);
std::string ModulePath();
std::string CorpusPath(const std::string& relative);
std::string FixturePath(const std::string& name);
// A new empty folder under VELMORA_SCRATCH for one test.
std::string ScratchFolder();

std::vector<unsigned char> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
void WriteText(const std::string& path, const std::string& text);
std::vector<std::string> FilesIn(const std::string& folder, const std::string& suffix);
// A picture's name as a test's parameter name: letters and digits kept, each
// other character '_'.
std::string TestNameOf(const std::string& name);

// A copy of the module under test at folder/fileName, for tests that need
// the module in a place of their own (its configuration lies beside it); on
// Windows its wand DLL goes beside it too.
std::string CopyModule(const std::string& folder, const std::string& fileName);
// The module's own suffix (".so", ".spi", ".sph"), and a copy under a stem
// of the test's choosing with that suffix.
std::string ModuleSuffix();
std::string CopyModuleNamed(const std::string& folder, const std::string& stem);

// Sets a variable of this process's environment, for the module to see.
void SetEnvironment(const char* name, const std::string& value);
// Removes it again.
void UnsetEnvironment(const char* name);

// Whether anything made a file in a folder, even one removed at once:
// watching starts when the watch is made.
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  bool FileMade();

 private:
  intptr_t watch_;
};

// An open file as a host hands it to IsSupported: a Windows file handle, or
// natively the descriptor's number.
UINT_PTR OpenHandle(const std::string& path);
void CloseOpenHandle(UINT_PTR handle);
int64_t HandlePosition(UINT_PTR handle);
void SeekHandle(UINT_PTR handle, int64_t position);

// UTF-8 to the plug-in's UTF-16 units.
std::basic_string<WCHAR> Wide(const std::string& text);

// Loads a fresh copy of the module for each test and unloads it afterwards.
// The progress callback answers 1 in every test: a host asking to stop,
// which velmora ignores.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Reload();
  // Unloads the module and loads the one at path in its place.
  void LoadModuleAt(const std::string& path);
  PluginModule module;
  std::string modulePath;
};

// A value that no block handle can have: the host's own, which the module
// must leave alone when it hands nothing over.
HLOCAL HostValue();
