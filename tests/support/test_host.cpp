/*
 * Gives tests their paths, scratch folders, file helpers and a freshly loaded module. Paths are
 * worked out on each call, from the environment first and the built-in default otherwise.
 * ModuleTest points APPDATA at a new scratch folder, then loads the module and resets the progress
 * state that tests share. What differs by platform, such as handles, folder watches and
 * environment variables, has two bodies behind one set of functions.
 */
#include "support/test_host.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <sys/inotify.h>
#  include <unistd.h>
#endif

// A variable that is set but empty counts as unset, so the default is used.
std::string EnvironmentPath(const char* variable, const char* otherwise) {
  const char* value = getenv(variable);
  return value != nullptr && *value != 0 ? value : otherwise;
}

std::string ModulePath() { return EnvironmentPath("VELMORA_MODULE", VELMORA_DEFAULT_MODULE); }

std::string CorpusPath(const std::string& relative) {
  return EnvironmentPath("VELMORA_CORPUS", VELMORA_DEFAULT_CORPUS) + "/" + relative;
}

std::string FixturePath(const std::string& name) {
  return EnvironmentPath("VELMORA_FIXTURES", VELMORA_DEFAULT_FIXTURES) + "/" + name;
}

// Works only inside a running test, since current_test_info is null outside one. Test "Reads/3" of
// suite "All/DecodeTest" gets the folder "All_DecodeTest.Reads_3.0" on the first call; without the
// replacement each slash would start a subfolder.
std::string ScratchFolder() {
  // Counts across the whole process, so two calls in one test never share a folder.
  static std::atomic<int> counter{0};
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  std::replace(name.begin(), name.end(), '/', '_');
  std::string folder = EnvironmentPath("VELMORA_SCRATCH", VELMORA_DEFAULT_SCRATCH) + "/" + name + "." +
                       std::to_string(counter++);
  // The counter starts at 0 again in each run, so a folder of this name may be left from an
  // earlier one. Failing to remove it is ignored, but failing to create the new one throws.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);
  return folder;
}

// EXPECT and not ASSERT, because the function returns a value: an unreadable file fails the test
// and yields an empty vector.
std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  EXPECT_TRUE(input.good()) << "cannot read " << path;
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(input),
                                    std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream output(path, std::ios::binary | std::ios::trunc);
  output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // ASSERT leaves only this function; the calling test goes on unless it checks for the failure.
  ASSERT_TRUE(output.good()) << "cannot write " << path;
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// Looks at the folder itself and not below it. The suffix is compared with its case, and an empty
// one matches each entry.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string path = entry.path().string();
    // The size test must come first, or the subtraction would wrap for a path shorter than the
    // suffix.
    if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
      files.push_back(path);
    }
  }
  // A directory iterator promises no order; sorting keeps the list the same from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

// "a-b.png" becomes "a_b_png". Names that differ only in such characters collide, and GoogleTest
// wants parameter names to be unique.
std::string TestNameOf(const std::string& name) {
  std::string testName = name;
  for (char& c : testName) {
    // isalnum is undefined for a negative char, which a non-ASCII byte can be, hence the cast.
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return testName;
}

// Copied unit by unit, as WCHAR need not be the same type as char16_t. A character past U+FFFF
// takes two units: U+1F600 becomes D83D DE00.
std::basic_string<WCHAR> Wide(const std::string& text) {
  std::u16string units = std::filesystem::path(text).u16string();
  return std::basic_string<WCHAR>(units.begin(), units.end());
}

// Replaces a module that an earlier copy left at the path; a copy that fails throws.
std::string CopyModule(const std::string& folder, const std::string& fileName) {
  std::filesystem::create_directories(folder);
  std::string path = folder + "/" + fileName;
  std::filesystem::copy_file(ModulePath(), path, std::filesystem::copy_options::overwrite_existing);
#if defined(_WIN32)
  // Installed as users install it: the wand DLL beside the plug-in. One
  // that an earlier copy put there is the same file, and may be in use.
  std::filesystem::path library = std::filesystem::path(folder) / VELMORA_WAND_LIBRARY;
  if (!std::filesystem::exists(library)) {
    std::filesystem::copy_file(std::filesystem::path(ModulePath()).parent_path() / VELMORA_WAND_LIBRARY, library);
  }
#endif
  return path;
}

// The suffix includes its dot. The path must contain one, or substr throws.
std::string ModuleSuffix() {
  std::string path = ModulePath();
  return path.substr(path.rfind('.'));
}

std::string CopyModuleNamed(const std::string& folder, const std::string& stem) {
  return CopyModule(folder, stem + ModuleSuffix());
}

HLOCAL HostValue() { return reinterpret_cast<HLOCAL>(static_cast<uintptr_t>(0x5A5A5A50)); }

void SetEnvironment(const char* name, const std::string& value) {
#if defined(_WIN32)
  // The C runtime keeps its own copy of the environment for getenv. The wide call comes second, so
  // that the process's own block ends with the value as Wide gave it.
  _putenv_s(name, value.c_str());
  std::basic_string<WCHAR> wideName = Wide(name), wideValue = Wide(value);
  SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

#if defined(_WIN32)
FolderWatch::FolderWatch(const std::string& folder)
    : watch_(reinterpret_cast<intptr_t>(
          FindFirstChangeNotificationA(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME))) {
  EXPECT_NE(reinterpret_cast<HANDLE>(watch_), INVALID_HANDLE_VALUE) << "cannot watch " << folder;
}

FolderWatch::~FolderWatch() { FindCloseChangeNotification(reinterpret_cast<HANDLE>(watch_)); }

bool FolderWatch::FileMade() {
  // A wait of zero only polls. Nothing rearms the notification, so once this is true it stays
  // true.
  return WaitForSingleObject(reinterpret_cast<HANDLE>(watch_), 0) == WAIT_OBJECT_0;
}
#else
// Non-blocking, so that FileMade returns at once when no event waits. Events queue up from here
// on, which is why a file already removed is still seen.
FolderWatch::FolderWatch(const std::string& folder) : watch_(inotify_init1(IN_NONBLOCK)) {
  EXPECT_GE(inotify_add_watch(static_cast<int>(watch_), folder.c_str(), IN_CREATE), 0)
      << "cannot watch " << folder;
}

FolderWatch::~FolderWatch() { close(static_cast<int>(watch_)); }

bool FolderWatch::FileMade() {
  char events[4096];
  // Reading takes the events out of the queue, so a later call reports only what came after. The
  // buffer has room for an event with the longest file name.
  return read(static_cast<int>(watch_), events, sizeof events) > 0;
}
#endif

void UnsetEnvironment(const char* name) {
#if defined(_WIN32)
  // For the C runtime, an empty value removes the variable.
  _putenv_s(name, "");
  std::basic_string<WCHAR> wideName = Wide(name);
  SetEnvironmentVariableW(wideName.c_str(), nullptr);
#else
  unsetenv(name);
#endif
}

#if defined(_WIN32)
UINT_PTR OpenHandle(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << "cannot open " << path;
  return reinterpret_cast<UINT_PTR>(file);
}
void CloseOpenHandle(UINT_PTR handle) { EXPECT_TRUE(CloseHandle(reinterpret_cast<HANDLE>(handle))); }
int64_t HandlePosition(UINT_PTR handle) {
  // Moving by zero from the current place reports the position without changing it. The -1 on
  // failure matches what lseek returns in the native version.
  LARGE_INTEGER zero = {}, position = {};
  if (!SetFilePointerEx(reinterpret_cast<HANDLE>(handle), zero, &position, FILE_CURRENT)) return -1;
  return position.QuadPart;
}
void SeekHandle(UINT_PTR handle, int64_t position) {
  LARGE_INTEGER target;
  target.QuadPart = position;
  SetFilePointerEx(reinterpret_cast<HANDLE>(handle), target, nullptr, FILE_BEGIN);
}
#else
UINT_PTR OpenHandle(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from programs that this process starts.
  int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(descriptor, 0) << "cannot open " << path;
  return static_cast<UINT_PTR>(descriptor);
}
void CloseOpenHandle(UINT_PTR handle) { EXPECT_EQ(close(static_cast<int>(handle)), 0); }
int64_t HandlePosition(UINT_PTR handle) { return lseek(static_cast<int>(handle), 0, SEEK_CUR); }
void SeekHandle(UINT_PTR handle, int64_t position) {
  lseek(static_cast<int>(handle), position, SEEK_SET);
}
#endif

void ModuleTest::SetUp() {
  // The per-user folder of every test is one of its own, never the real one.
  SetEnvironment("APPDATA", ScratchFolder() + "/appdata");
  // Loaded only after APPDATA is set, so that the module can't see the real folder even while it
  // starts.
  LoadModuleAt(ModulePath());
  // These outlive a single test, so reports of the last one must go.
  progressReports.clear();
  progressAnswer = 1;
}

void ModuleTest::TearDown() { UnloadPluginModule(&module); }

// Passes modulePath by reference, so path and modulePath are one string in LoadModuleAt; don't
// clear the member there before path is used.
void ModuleTest::Reload() { LoadModuleAt(modulePath); }

void ModuleTest::LoadModuleAt(const std::string& path) {
  // Also runs before the first load, so unloading must accept a module that isn't loaded.
  UnloadPluginModule(&module);
  modulePath = path;
  std::string error;
  // A fatal failure here during SetUp makes GoogleTest skip the test's body; TearDown still runs.
  ASSERT_TRUE(LoadPluginModule(path, &module, &error)) << error;
}
