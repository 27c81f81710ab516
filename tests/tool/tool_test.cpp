// velmora-host as its users run it: a separate process, its exit status,
// its output lines and its JSON.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>

#include "support/dib_pixels.h"
#include "support/test_host.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <spawn.h>
#  include <sys/wait.h>
#  include <unistd.h>
// On POSIX systems the tool is spawned with this table as its environment, so variables set in
// this process before a run reach the tool.
extern char** environ;
#endif

namespace {

// The result of one run of the tool. When the process cannot be started, status stays -1 and both
// texts stay empty, so a test that compares the status with 0, 1 or 2 fails as well.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ToolPath() { return EnvironmentPath("VELMORA_HOST_TOOL", VELMORA_DEFAULT_TOOL); }
std::string FaultyModule() { return EnvironmentPath("VELMORA_FAULTY_MODULE", VELMORA_DEFAULT_FAULTY_MODULE); }
std::string CrashingModule() {
  return EnvironmentPath("VELMORA_CRASHING_MODULE", VELMORA_DEFAULT_CRASHING_MODULE);
}
std::string NotAPlugin() { return EnvironmentPath("VELMORA_NOT_A_PLUGIN", VELMORA_DEFAULT_NOT_A_PLUGIN); }
std::string BmpModule() { return EnvironmentPath("VELMORA_BMP_MODULE", VELMORA_DEFAULT_BMP_MODULE); }
std::string Png(const std::string& name) { return CorpusPath("pngsuite/png/" + name); }

std::string Text(const std::string& path) {
  std::vector<unsigned char> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Runs the tool with its output in files of a scratch folder.
ToolRun RunTool(const std::vector<std::string>& arguments) {
  std::string folder = ScratchFolder();
  // The module's per-user configuration folder is one of the test's own.
  SetEnvironment("APPDATA", folder + "/appdata");
  // Files instead of pipes: nobody has to read while the tool runs, so a long report cannot fill a
  // pipe and block it. The texts are read once the process has ended.
  std::string outPath = folder + "/stdout", errPath = folder + "/stderr";
  ToolRun run;
#if defined(_WIN32)
  // Quotes keep a path with spaces in one argument. Nothing inside an argument is escaped, so it
  // must not contain a quote or end in a backslash, which would swallow the closing quote.
  std::basic_string<WCHAR> command = Wide("\"" + ToolPath() + "\"");
  for (const std::string& argument : arguments) command += Wide(" \"" + argument + "\"");
  // TRUE makes the two file handles inheritable. Together with the TRUE for handle inheritance in
  // CreateProcessW it lets the tool write to them.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  auto create = [&](const std::string& path) {
    return CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE out = create(outPath), err = create(errPath);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  // Without this flag Windows ignores the three standard handles set below.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  // The program's path is passed separately and is not parsed out of that line.
  bool started = CreateProcessW(Wide(ToolPath()).c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &startup, &process);
  // The tool holds its own inherited copies, so these are closed whether or not it started.
  CloseHandle(out);
  CloseHandle(err);
  EXPECT_TRUE(started) << "cannot start " << ToolPath() << ": error " << GetLastError();
  if (!started) return run;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  // A process that dies of an exception exits with the exception's code. 0xC0000005, for one,
  // turns negative here and cannot be taken for the tool's own 0, 1 or 2.
  run.status = static_cast<int>(status);
#else
  // Owns the strings that argv points into, so it must not grow or change once the pointers are
  // taken.
  std::vector<std::string> all = {ToolPath()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(&argument[0]);
  // posix_spawn finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened in the child as descriptors 1 and 2, so this process's own output stays where it is.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  // argv[0] is used as a path, without a search through PATH. A failure comes back as the return
  // value and not in errno.
  int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(error, 0) << "cannot start " << ToolPath();
  if (error != 0) return run;
  int status = 0;
  waitpid(child, &status, 0);
  // A death by signal is mapped as shells do it: SIGSEGV, 11 on Linux, gives 128 + 11 = 139. A
  // crash of the tool itself therefore never looks like exit 0, 1 or 2.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
  run.out = Text(outPath);
  run.err = Text(errPath);
  return run;
}

// Splits at line feeds. A final line feed adds no empty line, so "a\nb\n" gives two lines and
// back() is the last line printed. Blank lines in between are kept, and an empty text gives no
// lines, which is why callers assert on the count before they index.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Text written on Windows may end its lines with CR LF; without this, comparisons at a line's
    // end would see the CR.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    // When the last line has no line feed, this is one past the size and ends the loop.
    start = end + 1;
  }
  return lines;
}

// Parses stdout without exceptions: bad JSON gives a discarded value and records a failure, but
// the test goes on. Callers assert the type or the size before they look into the value.
nlohmann::json Parse(const ToolRun& run) {
  nlohmann::json value = nlohmann::json::parse(run.out, nullptr, false);
  EXPECT_FALSE(value.is_discarded()) << "no JSON:\n" << run.out;
  return value;
}

std::string Describe(const ToolRun& run) { return "exit " + std::to_string(run.status) + "\n" + run.out + run.err; }

TEST(ToolCheck, PassesAgainstTheModuleWithItsOwnPictures) {
  ToolRun run = RunTool({"check", ModulePath()});
  EXPECT_EQ(run.status, 0) << Describe(run);
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_GT(lines.size(), 30u) << run.out;
  // The last line is the summary and not a check, so the loop stops one short of it.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].rfind("pass  ", 0) == 0 || lines[i].rfind("skip  ", 0) == 0) << lines[i];
  }
  // The leading space matters: without it "10 failed" would match too.
  EXPECT_NE(lines.back().find(" 0 failed"), std::string::npos) << lines.back();
}

TEST(ToolCheck, JsonListsEveryCheckAndPasses) {
  ToolRun run = RunTool({"check", "--json", ModulePath(), FixturePath("picture.png"), Png("basn6a08.png")});
  EXPECT_EQ(run.status, 0) << Describe(run);
  nlohmann::json report = Parse(run);
  ASSERT_TRUE(report.is_object());
  EXPECT_TRUE(report["ok"].get<bool>());
  EXPECT_EQ(report["failed"], 0);
  const nlohmann::json& checks = report["checks"];
  ASSERT_TRUE(checks.is_array());
  // With no failures, passed and skipped must add up to the whole list; a check left out of the
  // counters would show here.
  EXPECT_EQ(checks.size(), report["passed"].get<size_t>() + report["skipped"].get<size_t>());
  int aboutSecondPicture = 0;
  for (const nlohmann::json& check : checks) {
    EXPECT_TRUE(check["status"] == "pass" || check["status"] == "skip") << check.dump();
    // The subject is the path just as it was given on the command line, so plain equality finds
    // the second picture's checks.
    if (check["subject"] == Png("basn6a08.png")) ++aboutSecondPicture;
  }
  // Every picture given gets its own checks, not only the first.
  EXPECT_GE(aboutSecondPicture, 8);
}

// A plug-in that answers a memory image with one record for every picture
// gets a skip that says why, not a comparison with GetPicture.
TEST(ToolCheck, SkipsARecordThatIsTheSameForEveryPicture) {
  ToolRun run = RunTool({"check", "--json", BmpModule(), FixturePath("picture.bmp"), FixturePath("density-72x144.bmp")});
  EXPECT_EQ(run.status, 0) << Describe(run);
  nlohmann::json report = Parse(run);
  ASSERT_TRUE(report.is_object());
  // Counts the checks that the loop really looked at. If the check were renamed, the filter below
  // would drop every entry and the loop would assert nothing; the count at the end catches that.
  int ansi = 0;
  for (const nlohmann::json& check : report["checks"]) {
    // The whole name is compared, so the same check for GetPictureInfoW is passed over.
    if (check["check"] != "GetPictureInfo by file and by memory answers -1 or what GetPicture gives") continue;
    ++ansi;
    EXPECT_EQ(check["status"], "skip") << check.dump();
    EXPECT_EQ(check["detail"],
              "-1 (not provided) by file; by memory it answers a fixed record (100 x 100, 24 bits) for every "
              "picture: describes no picture; a host learns the size only from GetPicture")
        << check.dump();
  }
  EXPECT_EQ(ansi, 2);
}

// velmora's records are what GetPicture gives, by either export, by file and
// by memory: the size, the depth and the density.
TEST(ToolCheck, PassesVelmorasRecords) {
  ToolRun run = RunTool({"check", "--json", ModulePath(), FixturePath("density-72x144.bmp"), Png("basn3p04.png")});
  EXPECT_EQ(run.status, 0) << Describe(run);
  nlohmann::json report = Parse(run);
  ASSERT_TRUE(report.is_object());
  // Keyed by file name and export, for example "basn3p04.png GetPictureInfoW".
  std::map<std::string, std::string> details;
  for (const nlohmann::json& check : report["checks"]) {
    std::string name = check["check"];
    // The prefix lets both exports through. The key then takes the name up to its first space,
    // which keeps the W and so tells them apart.
    if (name.rfind("GetPictureInfo", 0) != 0) continue;
    EXPECT_EQ(check["status"], "pass") << check.dump();
    details[BaseName(check["subject"].get<std::string>()) + " " + name.substr(0, name.find(' '))] = check["detail"];
  }
  for (const char* function : {"GetPictureInfo", "GetPictureInfoW"}) {
    SCOPED_TRACE(function);
    // A check missing from the report has no entry, so operator[] yields an empty text here and
    // the comparison fails.
    EXPECT_EQ(details[std::string("density-72x144.bmp ") + function],
              "50 x 40, 24 bits, 72 x 144 dpi, no text by file; 50 x 40, 24 bits, 72 x 144 dpi, no text by memory");
    EXPECT_EQ(details[std::string("basn3p04.png ") + function],
              "32 x 32, 4 bits, 0 x 0 dpi, no text by file; 32 x 32, 4 bits, 0 x 0 dpi, no text by memory");
  }
}

// How the system names the faulty module's crash: a read of address 16.
#if defined(_WIN32)
const char* const kCrashName = "EXCEPTION_ACCESS_VIOLATION";
#else
// Crash in the faulty module multiplies the input kind by 8, so kind 2 gives that address: 2 * 8 =
// 16.
const char* const kCrashName = "SIGSEGV";
#endif

// What the faulty module gets wrong, and what it gets right or may do.
TEST(ToolCheck, FindsEachFaultOfAFaultyModule) {
  // No picture is named, so the tool checks with its own set. The subjects in the table below,
  // such as rgb.png and palette.gif, are names from that set.
  ToolRun run = RunTool({"check", "--json", FaultyModule()});
  EXPECT_EQ(run.status, 1) << Describe(run);
  nlohmann::json report = Parse(run);
  ASSERT_TRUE(report.is_object());
  EXPECT_FALSE(report["ok"].get<bool>());
  // One row of the table. Subject and check together identify an entry, because the same check
  // runs for several pictures: the one for GetPictureInfoW is listed for rgb.png and for
  // palette.gif. Rows that need only a status leave detail out.
  struct Expectation {
    const char* subject;
    const char* check;
    const char* status;
    const char* detail = "";  // a part of what the check says
  };
  // The module passes userData through an int32_t. With 64 bits that loses the upper half, so
  // 0x123456789 comes back as 0x23456789 and the check fails; with 32 bits the cast changes
  // nothing and it passes.
  const bool wideUserData = sizeof(LONG_PTR) == 8;
  // The values follow from the module's code. GetPluginInfoW answers "00AM" and counts 4 + 1 = 5,
  // which breaks three checks at once. The BMP is skipped because the slots claim only *.png and
  // *.gif. Memory input gets its first byte flipped and its first pixel set to 3. The short
  // preview header holds 40 + 4 * 4 = 56 bytes where 256 colours need 40 + 1024. The wide
  // preview's profile starts at 124 + 16 = 140, just where both blocks together end. A change to a
  // fault in the module needs a change to its row here.
  const Expectation expectations[] = {
      {"", "GetPluginInfo slot 0 is \"00IN\"", "pass"},
      {"", "GetPluginInfo lengths exclude the terminator", "pass"},
      {"", "GetPluginInfo writes nothing past the length given", "fail"},
      {"", "GetPluginInfoW slot 0 is \"00IN\"", "fail"},
      {"", "GetPluginInfoW lengths exclude the terminator", "fail"},
      {"", "GetPluginInfoW and GetPluginInfo agree", "fail"},
      {"rgb24.bmp", "the checks of this picture", "skip"},
      {"rgb.png", "IsSupported by buffer and by handle agree", "fail"},
      {"rgb.png", "GetPicture leaves the memory input unchanged", "fail"},
      {"rgb.png", "memory input gives the same DIB", "fail"},
      {"rgb.png", "GetPictureW gives the same DIB", "pass"},
      {"rgb.png", "the header block is the BITMAPINFO and its colour table or masks", "pass"},
      {"rgb.png", "biSizeImage and the pixel block agree", "fail"},
      {"rgb.png", "the progress callback gets userData back unchanged", wideUserData ? "fail" : "pass"},
      {"rgb.png", "GetPictureInfo by file and by memory answers -1 or what GetPicture gives", "fail",
       "writes past the"},
      // A record that follows the picture, but not as GetPicture gives it.
      {"rgb.png", "GetPictureInfoW by file and by memory answers -1 or what GetPicture gives", "fail",
       "answers 4 x 3, 24 bits, 0 x 0 dpi, no text where GetPicture gives 2 x 2, 8 bits, 0 x 0 dpi"},
      {"palette.gif", "GetPictureInfoW by file and by memory answers -1 or what GetPicture gives", "fail",
       "answers 5 x 3, 24 bits, 0 x 0 dpi, no text where GetPicture gives 2 x 2, 8 bits, 0 x 0 dpi"},
      {"rgb.png", "GetPreview by file and by memory gives -1 or a DIB no larger than the picture", "pass"},
      {"rgb.png", "GetPreview: the header block is the BITMAPINFO and its colour table or masks", "fail"},
      {"rgb.png", "GetPreviewW: biSizeImage and the pixel block agree", "pass"},
      {"rgb.png", "GetPreviewW: the colour profile lies inside the header and pixel blocks", "fail"},
      {"", "input kinds 2 to 7 give -1", "fail"},
      {"zero-byte file", "GetPicture gives an error code", "fail"},
  };
  for (const Expectation& expected : expectations) {
    SCOPED_TRACE(std::string(expected.subject) + ": " + expected.check);
    int found = 0;
    for (const nlohmann::json& check : report["checks"]) {
      if (check["subject"] != expected.subject || check["check"] != expected.check) continue;
      ++found;
      EXPECT_EQ(check["status"], expected.status) << check.dump();
      // A check must say something even when it passes.
      EXPECT_FALSE(check["detail"].get<std::string>().empty());
      EXPECT_NE(check["detail"].get<std::string>().find(expected.detail), std::string::npos) << check.dump();
    }
    // Exactly one entry per row: zero means that the check did not run or has another name, two
    // that it was reported twice.
    EXPECT_EQ(found, 1);
  }
}

// A plug-in whose one fault is a crash, and which pads rows with garbage,
// carries a long colour table and claims no BMP: the battery goes on past
// the crash and fails only the check that crashed.
TEST(ToolCheck, OutlivesACrashAndFailsOnlyThatCheck) {
  // VELMORA_FAULTY_CRASH is not set for this run; the test expects the module's default crash, the
  // read.
  ToolRun run = RunTool({"check", "--json", CrashingModule()});
  EXPECT_EQ(run.status, 1) << Describe(run);
  nlohmann::json report = Parse(run);
  ASSERT_TRUE(report.is_object());
  EXPECT_FALSE(report["ok"].get<bool>());
  EXPECT_EQ(report["failed"], 1);
  int crashes = 0, skips = 0, afterTheCrash = 0;
  for (const nlohmann::json& check : report["checks"]) {
    // Counted wherever they stand in the report. These checks belong to another subject than the
    // one that crashes, so their presence shows that the crash did not end the battery.
    if (check["subject"] == "zero-byte file") ++afterTheCrash;
    if (check["status"] == "skip" && check["check"] == "the checks of this picture") {
      ++skips;
      // The skip names the patterns the plug-in claims: slots 2 and 4 of the module, joined by a
      // semicolon.
      EXPECT_NE(check["detail"].get<std::string>().find("*.png;*.gif"), std::string::npos) << check.dump();
    }
    if (check["status"] != "fail") continue;
    ++crashes;
    // This check calls GetPicture with kinds that are neither file nor memory, the one way into
    // Crash in the module.
    EXPECT_EQ(check["check"], "input kinds 2 to 7 give -1") << check.dump();
    EXPECT_EQ(check["crash"], kCrashName) << check.dump();
    EXPECT_NE(check["detail"].get<std::string>().find(kCrashName), std::string::npos) << check.dump();
  }
  EXPECT_EQ(crashes, 1);
  EXPECT_EQ(skips, 3);  // the two BMP files and the PPM
  EXPECT_GE(afterTheCrash, 4);

  // The same run as text, since the summary line is put together apart from the JSON. The space
  // before the 1 keeps "11 failed" from matching.
  run = RunTool({"check", CrashingModule()});
  EXPECT_EQ(run.status, 1) << Describe(run);
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(" 1 failed"), std::string::npos) << lines.back();
}

// Each kind of crash is named as the system names it.
TEST(ToolCheck, NamesEachKindOfCrash) {
  // "how" is the value for VELMORA_FAULTY_CRASH, and "name" is what the report must call the
  // crash. The module knows only "stack" and "abort"; "read" is one of the other values that end
  // in the bad read.
  struct CrashCase {
    const char* how;
    const char* name;
  };
#if defined(_WIN32)
  // abort() ends the process without one of the system's exception codes, so its crash goes by a
  // plain word here.
  const CrashCase cases[] = {{"read", "EXCEPTION_ACCESS_VIOLATION"},
                             {"stack", "EXCEPTION_STACK_OVERFLOW"},
                             {"abort", "abort"}};
#else
  // Running off the stack touches memory that is not mapped, so it arrives as the same signal as
  // the bad read.
  const CrashCase cases[] = {{"read", "SIGSEGV"}, {"stack", "SIGSEGV"}, {"abort", "SIGABRT"}};
#endif
  for (const CrashCase& crash : cases) {
    SCOPED_TRACE(crash.how);
    // Must come before the run: the tool gets a copy of the environment when it starts, and the
    // module reads the variable from that copy.
    SetEnvironment("VELMORA_FAULTY_CRASH", crash.how);
    ToolRun run = RunTool({"check", "--json", CrashingModule()});
    // Reset before anything is asserted. A failed ASSERT leaves the test at once, and the tests
    // that run later would then meet this case's crash.
    SetEnvironment("VELMORA_FAULTY_CRASH", "");
    EXPECT_EQ(run.status, 1) << Describe(run);
    nlohmann::json report = Parse(run);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["failed"], 1);
    for (const nlohmann::json& check : report["checks"]) {
      // The failed count of 1 above means that a single entry is compared here.
      if (check["status"] == "fail") EXPECT_EQ(check["crash"], crash.name) << check.dump();
    }
  }
}

TEST(ToolInfo, ShowsTheSlotsAndTheExports) {
  ToolRun run = RunTool({"info", ModulePath()});
  EXPECT_EQ(run.status, 0) << Describe(run);
  EXPECT_NE(run.out.find("00IN"), std::string::npos) << run.out;
  // The option stands after the module this time; other tests put it before, and the tool takes
  // both.
  run = RunTool({"info", ModulePath(), "--json"});
  EXPECT_EQ(run.status, 0) << Describe(run);
  nlohmann::json info = Parse(run);
  ASSERT_TRUE(info.is_object());
  EXPECT_EQ(info["GetPluginInfo"][0], "00IN");
  // The wide slots must carry the same texts as the narrow ones, entry for entry.
  EXPECT_EQ(info["GetPluginInfoW"], info["GetPluginInfo"]);
  ASSERT_EQ(info["formats"].size(), 1u);
  EXPECT_EQ(info["formats"][0]["extensions"], "*.*");
  // Five functions, each in a narrow and a wide form: GetPluginInfo, IsSupported, GetPicture,
  // GetPictureInfo and GetPreview.
  ASSERT_EQ(info["exports"].size(), 10u);
  for (const nlohmann::json& entry : info["exports"]) EXPECT_TRUE(entry["present"].get<bool>()) << entry.dump();
}

TEST(ToolProbe, AnswersOneLinePerFile) {
  std::string folder = ScratchFolder();
  WriteText(folder + "/notes.txt", "plain text, no picture\n");
  // xs1n0g01.png has a broken signature.
  std::vector<std::string> files = {Png("basn2c08.png"), Png("xs1n0g01.png"), folder + "/notes.txt"};
  std::vector<std::string> arguments = {"probe", ModulePath()};
  arguments.insert(arguments.end(), files.begin(), files.end());
  ToolRun run = RunTool(arguments);
  // "Not supported" is an answer and not a failure, so the exit status stays 0 although two of the
  // three files are refused.
  EXPECT_EQ(run.status, 0) << Describe(run);
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), files.size()) << run.out;
  // Lines come in the order of the arguments, and each begins with the path as it was given.
  EXPECT_EQ(lines[0].rfind(files[0] + ": supported (", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind(files[1] + ": not supported (", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind(files[2] + ": not supported (", 0), 0u) << lines[2];

  // Goes in right after "probe", so that the same module and files are asked about again.
  arguments.insert(arguments.begin() + 1, "--json");
  nlohmann::json answers = Parse(RunTool(arguments));
  ASSERT_EQ(answers.size(), files.size());
  // Both exports are asked in both ways, with the file's first bytes in a buffer and with an open
  // handle.
  for (const char* form : {"IsSupported", "IsSupportedW"}) {
    EXPECT_EQ(answers[0][form]["buffer"], 1);
    EXPECT_EQ(answers[0][form]["handle"], 1);
    EXPECT_EQ(answers[2][form]["handle"], 0);
  }
}

// A BMP file without its 14-byte file header. The header part runs up to the pixel offset and so
// includes a colour table; the pixel part is the whole rest of the file.
struct BmpParts {
  std::vector<unsigned char> header;
  std::vector<unsigned char> pixels;
};

// The two parts of a BMP file, checked the way a viewer reads it.
BmpParts ReadBmp(const std::string& path) {
  std::vector<unsigned char> file = ReadBytes(path);
  BmpParts parts;
  EXPECT_GT(file.size(), 14u + 40u) << path;
  // The EXPECT above does not stop the function, and the reads below need at least 14 + 40 = 54
  // bytes. The caller gets empty parts.
  if (file.size() <= 54 || file[0] != 'B' || file[1] != 'M') {
    ADD_FAILURE() << path << " is no BMP file";
    return parts;
  }
  // Little-endian. The top byte is widened to unsigned first, because a value of 128 or more
  // shifted by 24 would not fit an int.
  auto read32 = [&](size_t at) {
    return file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) | (static_cast<uint32_t>(file[at + 3]) << 24);
  };
  DibLayout layout;
  EXPECT_TRUE(ReadDibLayout(&file[14], file.size() - 14, &layout)) << path;
  // The file size at byte 2 and the pixel offset at byte 10 must leave no gap before the pixels
  // and nothing after them. A 32 x 32 picture at 24 bits with a 40-byte header gives an offset of
  // 54 and a size of 54 + 3072 = 3126.
  EXPECT_EQ(read32(2), file.size()) << path;
  EXPECT_EQ(read32(10), 14 + layout.headerSize) << path;
  EXPECT_EQ(file.size(), 14 + layout.headerSize + layout.pixelSize) << path;
  // Clamped because the checks above only record failures: an offset past the end would carry the
  // iterators below out of the file.
  size_t offset = std::min<size_t>(read32(10), file.size());
  parts.header.assign(file.begin() + 14, file.begin() + offset);
  parts.pixels.assign(file.begin() + offset, file.end());
  return parts;
}

// The colours of a BMP file's pixels, alpha set aside: the library reads the
// fourth byte of a 32-bit BI_RGB pixel, where velmora's DIBs keep alpha, as
// the unused byte that Windows takes it for.
std::vector<unsigned char> OpaqueColours(const BmpParts& parts) {
  Dib dib;
  dib.header = parts.header;
  dib.pixels = parts.pixels;
  dib.readable = ReadDibLayout(dib.header.data(), dib.header.size(), &dib.layout);
  std::vector<unsigned char> rgba = DibToRgba(dib);
  // Two pictures that cannot be decoded would both be empty and compare equal, so an empty result
  // has to fail here.
  EXPECT_FALSE(rgba.empty());
  // The alpha byte is the last of each four: 3, 7, 11 and so on.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return rgba;
}

TEST(ToolDecode, WritesABmpPerFileThatDecodesToTheSameColours) {
  // The test makes neither of the two folder levels; decode has to.
  std::string folder = ScratchFolder() + "/made/here";
  std::vector<std::string> pictures = {FixturePath("picture.png"), Png("basn6a08.png"), Png("basn3p04.png")};
  std::vector<std::string> arguments = {"decode", ModulePath(), "-o", folder};
  arguments.insert(arguments.end(), pictures.begin(), pictures.end());
  ToolRun run = RunTool(arguments);
  EXPECT_EQ(run.status, 0) << Describe(run);
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), pictures.size()) << run.out;
  for (size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(pictures[i]);
    // The new ending is added and does not replace the old one: picture.png becomes
    // picture.png.bmp, and the second pass below makes picture.png.bmp.bmp.
    std::string written = folder + "/" + BaseName(pictures[i]) + ".bmp";
    EXPECT_NE(lines[i].find(" -> " + written), std::string::npos) << lines[i];
    BmpParts first = ReadBmp(written);
    // The library reads the BMP file back into the same pixels.
    std::string again = ScratchFolder();
    ToolRun second = RunTool({"decode", ModulePath(), written, "-o", again});
    ASSERT_EQ(second.status, 0) << Describe(second);
    BmpParts roundTrip = ReadBmp(again + "/" + BaseName(written) + ".bmp");
    EXPECT_EQ(OpaqueColours(roundTrip), OpaqueColours(first));
  }
}

TEST(ToolDecode, KeepsTheOldFormWithOneOutputFile) {
  std::string folder = ScratchFolder();
  // Without -o the last argument names the file to write and not another picture.
  ToolRun run = RunTool({"decode", ModulePath(), Png("basn2c08.png"), folder + "/sample.bmp"});
  EXPECT_EQ(run.status, 0) << Describe(run);
  BmpParts parts = ReadBmp(folder + "/sample.bmp");
  // A row takes 32 * 3 = 96 bytes, already a multiple of 4, so there is no padding to count.
  EXPECT_EQ(parts.pixels.size(), 32u * 32 * 3);
  EXPECT_NE(run.out.find("32 x 32"), std::string::npos) << run.out;
}

TEST(ToolDecode, GoesOnAfterAFileThatFailsAndExitsOne) {
  std::string folder = ScratchFolder();
  // The broken file comes first, so the second one is reached only if decode goes on after a
  // failure.
  ToolRun run = RunTool({"decode", "--json", ModulePath(), Png("xs1n0g01.png"), Png("basn2c08.png"), "-o", folder});
  EXPECT_EQ(run.status, 1) << Describe(run);
  nlohmann::json reports = Parse(run);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NE(reports[0]["fileInput"]["result"], 0);
  EXPECT_TRUE(reports[0].contains("error"));
  EXPECT_EQ(reports[1]["width"], 32);
  EXPECT_EQ(reports[1]["sameDib"], true);
  // A picture that fails must not leave a file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(folder + "/xs1n0g01.png.bmp"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/basn2c08.png.bmp"));
}

// Reads four little-endian bytes without a bounds check, so callers first make sure that at + 3
// lies inside the vector.
uint32_t Read32(const std::vector<unsigned char>& bytes, size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// A 3 x 2 BMP whose V5 header embeds a colour profile after the pixels: a
// display profile's 128-byte header and an empty tag table.
std::vector<unsigned char> ProfiledBmp(std::vector<unsigned char>* profile) {
  auto put32 = [](std::vector<unsigned char>* bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  // 128 bytes of header and 4 for the count of tags, which stays zero.
  profile->assign(132, 0);
  // Profile fields are big-endian, unlike those of the BMP: the size 132 is 0, 0, 0, 132. After it
  // come the version, the device class, the colour space and the connection space.
  const unsigned char start[] = {0, 0, 0, 132, 0, 0, 0, 0, 2, 0x10, 0, 0, 'm', 'n', 't', 'r',
                                 'R', 'G', 'B', ' ', 'X', 'Y', 'Z', ' '};
  std::copy(std::begin(start), std::end(start), profile->begin());
  std::copy_n("acsp", 4, profile->begin() + 36);
  // Three pixels of 3 bytes make 9, padded to 12, so the two rows take 24 bytes.
  std::vector<unsigned char> pixels(2 * 12, 0);
  // Both rows get the same nine values in steps of 40, cut to a byte: 240 at x = 6 is followed by
  // 280 - 256 = 24 and 320 - 256 = 64. Bytes 9 to 11 stay zero as padding.
  for (size_t x = 0; x < 9; ++x) pixels[x] = pixels[12 + x] = static_cast<unsigned char>(40 * x);
  std::vector<unsigned char> bmp(14 + 124, 0);
  bmp[0] = 'B', bmp[1] = 'M';
  // The whole file: 138 bytes of headers, 24 of pixels and 132 of profile make 294.
  put32(&bmp, 2, static_cast<uint32_t>(bmp.size() + pixels.size() + profile->size()));
  put32(&bmp, 10, 14 + 124);
  put32(&bmp, 14, 124);
  put32(&bmp, 18, 3);
  // A positive height means that the bottom row is stored first.
  put32(&bmp, 22, 2);
  bmp[26] = 1;
  bmp[28] = 24;
  put32(&bmp, 34, static_cast<uint32_t>(pixels.size()));
  put32(&bmp, 14 + 56, 0x4D424544);  // 'MBED'
  put32(&bmp, 14 + 108, 4);          // the intent: absolute colorimetric
  // The profile's offset counts from the start of the V5 header and not of the file: 124 + 24 =
  // 148, which is byte 14 + 148 = 162 of the file.
  put32(&bmp, 14 + 112, static_cast<uint32_t>(124 + pixels.size()));
  put32(&bmp, 14 + 116, static_cast<uint32_t>(profile->size()));
  // Pixels first, then the profile: the two offsets written above depend on this order.
  bmp.insert(bmp.end(), pixels.begin(), pixels.end());
  bmp.insert(bmp.end(), profile->begin(), profile->end());
  return bmp;
}

// A plug-in that hands over a V5 header whose profile follows the pixel
// rows (as the library writes it, and as velmora did before it handed plain
// DIBs): the BMP file written keeps it where its header says, and check
// finds it inside the blocks.
TEST(ToolDecode, KeepsTheColourProfileWhereTheHeaderSaysItIs) {
  std::string folder = ScratchFolder();
  std::vector<unsigned char> profile;
  // ProfiledBmp also fills the profile, which is kept to be compared with the bytes in the output.
  WriteBytes(folder + "/profiled.bmp", ProfiledBmp(&profile));
  ToolRun run = RunTool({"decode", BmpModule(), folder + "/profiled.bmp", "-o", folder + "/out"});
  ASSERT_EQ(run.status, 0) << Describe(run);
  std::vector<unsigned char> file = ReadBytes(folder + "/out/profiled.bmp.bmp");
  // Must be an ASSERT: the header fields read below reach up to byte 14 + 120 of the file.
  ASSERT_GE(file.size(), 14u + 124u) << Describe(run);
  ASSERT_EQ(Read32(file, 14), 124u);
  EXPECT_EQ(Read32(file, 14 + 56), 0x4D424544u);
  uint32_t offset = Read32(file, 14 + 112), size = Read32(file, 14 + 116);
  EXPECT_EQ(size, profile.size());
  // Added up in 64 bits, so that a bad offset near the top of 32 bits cannot wrap round to a small
  // sum and pass.
  ASSERT_LE(14 + static_cast<uint64_t>(offset) + size, file.size());
  EXPECT_TRUE(std::equal(profile.begin(), profile.end(), file.begin() + 14 + offset));
  EXPECT_EQ(Read32(file, 2), file.size());

  run = RunTool({"check", "--json", BmpModule(), folder + "/profiled.bmp"});
  EXPECT_EQ(run.status, 0) << Describe(run);
  nlohmann::json report = Parse(run);
  ASSERT_TRUE(report.is_object());
  int found = 0;
  for (const nlohmann::json& check : report["checks"]) {
    if (check["check"] != "the colour profile lies inside the header and pixel blocks") continue;
    ++found;
    EXPECT_EQ(check["status"], "pass") << check.dump();
  }
  // Exactly one such check must have run; with none, the loop would have asserted nothing.
  EXPECT_EQ(found, 1);
}

// Two pictures of one name would make one BMP file: nothing is decoded.
TEST(ToolDecode, RefusesTwoFilesThatWouldShareOneOutput) {
  std::string folder = ScratchFolder();
  std::vector<unsigned char> picture = ReadBytes(Png("basn2c08.png"));
  std::filesystem::create_directories(folder + "/a");
  std::filesystem::create_directories(folder + "/b");
  WriteBytes(folder + "/a/x.png", picture);
  // The names differ only in case. They must still count as one output, since a file system that
  // ignores case would let the second file overwrite the first.
  WriteBytes(folder + "/b/X.PNG", picture);
  ToolRun run = RunTool({"decode", ModulePath(), folder + "/a/x.png", folder + "/b/X.PNG", "-o", folder + "/out"});
  // The clash is treated as wrong usage, status 2, and not as a picture that failed, status 1.
  EXPECT_EQ(run.status, 2) << Describe(run);
  EXPECT_EQ(run.out, "");
  std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_NE(lines[0].find("x.png.bmp"), std::string::npos) << lines[0];
  // The refusal comes before any output, so not even the folder is made.
  EXPECT_FALSE(std::filesystem::exists(folder + "/out"));
}

// One command line that must fail. Words such as MODULE or PICTURE stand for paths and are
// replaced when the test runs. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct ErrorCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ErrorCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ErrorCase& error, std::ostream* stream) { *stream << error.name; }

class ToolErrors : public ::testing::TestWithParam<ErrorCase> {};

// One line on stderr, nothing on stdout, 1 for failures and 2 for usage.
TEST_P(ToolErrors, SayWhyInOneLine) {
  const ErrorCase& error = GetParam();
  std::vector<std::string> arguments;
  for (const std::string& argument : error.arguments) {
    // Only an argument that equals a placeholder as a whole is replaced; subcommands and options
    // pass through as they are.
    arguments.push_back(argument == "MODULE"       ? ModulePath()
                        : argument == "MISSING"    ? ScratchFolder() + "/no-such-module.sph"
                        : argument == "NOT_PLUGIN" ? NotAPlugin()
                        : argument == "PICTURE"    ? Png("basn2c08.png")
                                                   : argument);
  }
  ToolRun run = RunTool(arguments);
  EXPECT_EQ(run.status, error.status) << Describe(run);
  EXPECT_EQ(run.out, "");
  std::vector<std::string> lines = Lines(run.err);
  // More than one line fails as well, so a usage error must not print the whole help text.
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_EQ(lines[0].rfind("velmora-host: ", 0), 0u) << lines[0];
}

// Status 1 goes with a well-formed command whose module is missing or is no plug-in. Status 2 goes
// with a command line that is itself wrong: a missing or unknown subcommand, an unknown option, or
// an argument left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolErrors,
    ::testing::Values(ErrorCase{"InfoMissingModule", {"info", "MISSING"}, 1},
                      ErrorCase{"ProbeMissingModule", {"probe", "MISSING", "PICTURE"}, 1},
                      ErrorCase{"DecodeMissingModule", {"decode", "MISSING", "PICTURE"}, 1},
                      ErrorCase{"CheckMissingModule", {"check", "MISSING"}, 1},
                      ErrorCase{"InfoNoPlugin", {"info", "NOT_PLUGIN"}, 1},
                      ErrorCase{"ProbeNoPlugin", {"probe", "NOT_PLUGIN", "PICTURE"}, 1},
                      ErrorCase{"DecodeNoPlugin", {"decode", "NOT_PLUGIN", "PICTURE"}, 1},
                      ErrorCase{"CheckNoPlugin", {"check", "NOT_PLUGIN"}, 1},
                      ErrorCase{"NoSubcommand", {}, 2},
                      ErrorCase{"UnknownSubcommand", {"convert", "MODULE"}, 2},
                      ErrorCase{"DecodeWithoutModule", {"decode"}, 2},
                      ErrorCase{"ProbeWithoutFiles", {"probe", "MODULE"}, 2},
                      ErrorCase{"UnknownOption", {"check", "--bogus", "MODULE"}, 2},
                      ErrorCase{"OutputWithoutFolder", {"decode", "MODULE", "PICTURE", "-o"}, 2}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(ToolHelp, EverySubcommandHasIt) {
  for (const char* command : {"info", "probe", "decode", "check"}) {
    // No module is given: help has to win over the complaint about missing arguments, which would
    // end with status 2.
    ToolRun run = RunTool({command, "--help"});
    EXPECT_EQ(run.status, 0) << command;
    // Help that was asked for belongs on stdout, unlike the usage errors above, which leave stdout
    // empty.
    EXPECT_NE(run.out.find(std::string("velmora-host ") + command), std::string::npos) << run.out;
  }
}

}  // namespace
