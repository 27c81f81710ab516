// The fuzzers' corpora (every target's seeds and regression inputs) through
// this build, each input as its target hands it over, under the fuzzers'
// lower limits: the result codes go to a list beside the build, and must be
// those of the lists that the other builds left beside theirs. The 32-bit,
// 64-bit and native libraries are built from the same sources; an input on
// which they disagree is a fault of one of them (an undefined shift, a
// decoder that checks less in 64-bit code).
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/bare_library.h"
#include "support/test_host.h"

namespace {

struct CorpusInput {
  std::string target;    // the fuzzer's name without "fuzz_"
  std::string name;      // the input's path under the corpora, the same in every build
  std::string path;
};

std::vector<std::string> FilesUnder(const std::string& folder, bool recurse) {
  std::vector<std::string> files;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return files;
  auto add = [&files](const std::filesystem::directory_entry& entry) {
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
      files.push_back(entry.path().generic_string());
    }
  };
  if (recurse) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) add(entry);
  } else {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) add(entry);
  }
  std::sort(files.begin(), files.end());
  return files;
}

void Add(std::vector<CorpusInput>& inputs, const std::string& target, const std::string& root,
         const std::string& folder, bool recurse = false) {
  for (const std::string& path : FilesUnder(root + "/" + folder, recurse)) {
    inputs.push_back({target, path.substr(root.size() + 1), path});
  }
}

// As the fuzz preset replays them: the picture targets' committed seeds and
// regressions, the readers' seeds made by make_reader_seeds.sh, and the
// probe's, all of those. (The text targets never reach the library.)
std::vector<CorpusInput> CorpusInputs() {
  const std::string committed = VELMORA_FUZZ_INPUTS;
  const std::string made = VELMORA_FUZZ_MADE_SEEDS;
  std::vector<CorpusInput> inputs;
  Add(inputs, "get_picture", committed, "seeds/get_picture");
  Add(inputs, "get_picture", committed, "regressions/get_picture");
  Add(inputs, "probe", std::filesystem::path(made).parent_path().generic_string(),
      std::filesystem::path(made).filename().generic_string(), true);
  Add(inputs, "probe", committed, "seeds/get_picture");
  Add(inputs, "probe", committed, "regressions/probe");
  std::vector<std::string> families;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(made, error)) {
    if (entry.is_directory()) families.push_back(entry.path().filename().string());
  }
  for (const auto& entry : std::filesystem::directory_iterator(committed + "/regressions")) {
    std::string name = entry.path().filename().string();
    if (name.compare(0, 5, "read_") == 0) families.push_back(name.substr(5));
  }
  std::sort(families.begin(), families.end());
  families.erase(std::unique(families.begin(), families.end()), families.end());
  for (const std::string& family : families) {
    Add(inputs, "read_" + family, std::filesystem::path(made).parent_path().generic_string(),
        std::filesystem::path(made).filename().generic_string() + "/" + family);
    Add(inputs, "read_" + family, committed, "regressions/read_" + family);
  }
  return inputs;
}

class FuzzCodesTest : public ModuleTest {
 protected:
  // The input handed over as its fuzzer hands it: a memory image, or (for
  // "name=" inputs) a file of that name, characters that no file name may
  // hold taken as "_"; the probe's first 2048 bytes with no name; a
  // reader's input as a file named for its family, whose extension picks
  // the reader where the bytes name no format.
  int CodeOf(const CorpusInput& input, const std::string& scratch) {
    std::vector<unsigned char> bytes = ReadBytes(input.path);
    if (input.target == "probe") {
      std::vector<unsigned char> header(2048, 0);
      std::copy_n(bytes.begin(), std::min(bytes.size(), header.size()), header.begin());
      return module.isSupported(nullptr, reinterpret_cast<UINT_PTR>(header.data()));
    }
    std::string fileName;
    if (input.target == "get_picture") {
      const std::string prefix = "name=";
      auto end = std::find(bytes.begin(), bytes.end(), '\n');
      if (bytes.size() < prefix.size() || !std::equal(prefix.begin(), prefix.end(), bytes.begin()) ||
          end == bytes.end() || end - bytes.begin() - prefix.size() > 64) {
        return DecodeMemory(module, bytes).result;
      }
      fileName = "input-" + std::string(bytes.begin() + prefix.size(), end);
      for (char& c : fileName) {
        if (c < ' ' || c > '~' || strchr("/\\:*?\"<>|", c) != nullptr) c = '_';
      }
      bytes.erase(bytes.begin(), end + 1);
    } else {
      fileName = "input." + input.target.substr(5);
    }
    std::string path = scratch + "/" + fileName;
    WriteBytes(path, bytes);
    int result = DecodeFile(module, path).result;
    std::filesystem::remove(path);
    return result;
  }
};

// The first line names the library the list was made with.
const std::string kLibraryLine = std::string("library ") + VELMORA_FUZZ_CODES_LIBRARY;

std::map<std::string, int> ReadCodes(const std::string& path, std::string* library) {
  std::map<std::string, int> codes;
  std::ifstream in(path);
  std::getline(in, *library);
  std::string target, name;
  int code;
  while (in >> target >> name >> code) codes[target + " " + name] = code;
  return codes;
}

TEST_F(FuzzCodesTest, EveryBuildGivesTheSameCodeForEachCorpusInput) {
  std::vector<CorpusInput> inputs = CorpusInputs();
  ASSERT_GT(inputs.size(), 100u) << "the readers' seeds are missing from " << VELMORA_FUZZ_MADE_SEEDS;
  // The library starts with the first call, then takes the lower limits.
  DecodeMemory(module, ReadBytes(inputs.front().path));
  ASSERT_TRUE(LowerLibraryLimitsAsTheFuzzersDo());
  std::string scratch = ScratchFolder();
  std::ostringstream list;
  list << kLibraryLine << "\n";
  for (const CorpusInput& input : inputs) {
    list << input.target << " " << input.name << " " << CodeOf(input, scratch) << "\n";
  }
  const std::string own = VELMORA_FUZZ_CODES;
  std::ofstream(own) << list.str();
  std::string library;
  std::map<std::string, int> ours = ReadCodes(own, &library);
  ASSERT_EQ(ours.size(), inputs.size());

  int compared = 0;
  std::istringstream others(VELMORA_FUZZ_CODES_OF_OTHER_BUILDS);
  std::string other;
  while (std::getline(others, other, '|')) {
    std::error_code error;
    if (!std::filesystem::exists(other, error)) continue;
    std::map<std::string, int> theirs = ReadCodes(other, &library);
    if (library != kLibraryLine) {
      printf("not compared with %s: its list is of another %s\n", other.c_str(), library.c_str());
      continue;
    }
    ++compared;
    std::map<std::string, std::string> differing;  // per target
    for (const auto& code : ours) {
      auto their = theirs.find(code.first);
      if (their == theirs.end() || their->second == code.second) continue;
      std::string target = code.first.substr(0, code.first.find(' '));
      differing[target] += "\n  " + code.first.substr(target.size() + 1) + ": " +
                           std::to_string(code.second) + " here, " + std::to_string(their->second) + " there";
    }
    for (const auto& target : differing) {
      ADD_FAILURE() << "fuzz_" << target.first << ": codes differ from " << other << target.second;
    }
  }
  if (compared == 0) {
    GTEST_SKIP() << "no other build has left its list yet (" << VELMORA_FUZZ_CODES_OF_OTHER_BUILDS
                 << "); this build's is " << own;
  }
}

}  // namespace
