// The acceptance check seen from its boundaries: which values are handles,
// what the library is handed, and what a refusal by name leaves untouched.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>

#include "faults/boundary_test.h"

namespace {

class ProbeFaultsTest : public BoundaryTest {};

// A picture's first bytes placed at a fixed address, unmapped again after.
// The address is asked for as a hint, so nothing already there is replaced.
struct FixedMapping {
  FixedMapping(uintptr_t address, const std::vector<unsigned char>& bytes) {
    size_t length = 0x4000;
    void* wanted = reinterpret_cast<void*>(address & ~static_cast<uintptr_t>(0xFFF));
    base = mmap(wanted, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base != wanted) {
      if (base != MAP_FAILED) munmap(base, length);
      base = nullptr;
      return;
    }
    size = length;
    memcpy(reinterpret_cast<void*>(address), bytes.data(), 2048);
  }
  ~FixedMapping() {
    if (base != nullptr) munmap(base, size);
  }
  void* base = nullptr;
  size_t size = 0;
};

TEST_F(ProbeFaultsTest, HandleOrAddressIsToldOverTheFullWidth) {
  std::vector<unsigned char> png = ReadBytes(FixturePath("picture.png"));
  png.resize(2048);

  // 0xFFFF is a handle: it is read from (and, no file being open under that
  // number, the read fails).
  EXPECT_EQ(module.isSupportedW(nullptr, 0xFFFF), 0);
  EXPECT_EQ(Calls(kReadFile), 1);
  EXPECT_EQ(Calls(kWandGenesis), 0);

  // 0x10000 and a value with bits only above bit 31 are addresses. One that
  // is taken in this process cannot be tried; the others still are.
  int taken = 0;
  for (uintptr_t address : {static_cast<uintptr_t>(0x10000), static_cast<uintptr_t>(0x500000000000ull),
                            static_cast<uintptr_t>(0x500000011234ull)}) {
    SCOPED_TRACE(address);
    FixedMapping mapping(address, png);
    if (mapping.base == nullptr) {
      ++taken;
      continue;
    }
    EXPECT_EQ(module.isSupportedW(nullptr, address), 1);
  }
  EXPECT_EQ(Calls(kReadFile), 1);
  if (taken > 0) GTEST_SKIP() << taken << " of the addresses not free in this process";
}

TEST_F(ProbeFaultsTest, ShortFileHandsOn2048BytesZeroFilled) {
  // Bytes of no signature, which only the ping can tell.
  std::string small = ScratchFolder() + "/short.txt";
  WriteText(small, "a short note, no picture\n");
  std::vector<unsigned char> bytes = ReadBytes(small);
  ASSERT_LT(bytes.size(), 2048u);
  UINT_PTR handle = OpenHandle(small);
  EXPECT_EQ(module.isSupportedW(nullptr, handle), 0);
  CloseOpenHandle(handle);
  std::vector<unsigned char> expected = bytes;
  expected.resize(2048, 0);
  EXPECT_EQ(LastPingedBytes(), expected);
}

TEST_F(ProbeFaultsTest, RefusedByNameReadsNothingAndStartsNothing) {
  std::string folder = ScratchFolder();
  LoadModuleAt(CopyModuleNamed(folder, "velmora"));
  WriteText(folder + "/velmora.cfg", "filter=*.jpg\r\n");
  ResetBoundary();
  UINT_PTR handle = OpenHandle(FixturePath("picture.jpg"));
  EXPECT_EQ(module.isSupported("a.png", handle), 0);
  EXPECT_EQ(module.isSupportedW(Wide("a.png").c_str(), handle), 0);
  EXPECT_EQ(HandlePosition(handle), 0);
  EXPECT_EQ(Calls(kReadFile), 1);  // the configuration's, once
  EXPECT_EQ(Calls(kCreateFile), 1);
  EXPECT_EQ(Calls(kWandGenesis), 0);
  CloseOpenHandle(handle);
}

TEST_F(ProbeFaultsTest, NullNameNeverLooksForTheConfiguration) {
  std::vector<unsigned char> header = ReadBytes(FixturePath("picture.png"));
  header.resize(2048);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(module.isSupported(nullptr, reinterpret_cast<UINT_PTR>(header.data())), 1);
    EXPECT_EQ(module.isSupportedW(nullptr, reinterpret_cast<UINT_PTR>(header.data())), 1);
  }
  EXPECT_EQ(Calls(kCreateFile), 0);
  EXPECT_EQ(Calls(kGetFileAttributes), 0);
  // With a name and no configuration file, every call looks again: the
  // per-user file's attributes and the module folder's file's, nothing more
  // (the module's path and %APPDATA% are taken once).
  ResetBoundary();
  for (int i = 0; i < 3; ++i) module.isSupported("a.png", reinterpret_cast<UINT_PTR>(header.data()));
  EXPECT_EQ(Calls(kGetFileAttributes), 6);
  EXPECT_EQ(Calls(kCreateFile), 0);
  EXPECT_EQ(Calls(kGetModuleFileName), 1);
  EXPECT_EQ(Calls(kExpandEnvironment), 1);
}

TEST_F(ProbeFaultsTest, SignatureAloneAcceptsWithoutAPing) {
  // The table names the format: no reader runs. Bytes it knows nothing of
  // still go to the ping.
  std::vector<unsigned char> header = ReadBytes(FixturePath("picture.png"));
  header.resize(2048);
  EXPECT_EQ(module.isSupportedW(nullptr, reinterpret_cast<UINT_PTR>(header.data())), 1);
  EXPECT_EQ(Calls(kPingImageBlob), 0);
  std::vector<unsigned char> note(2048, 'x');
  EXPECT_EQ(module.isSupportedW(nullptr, reinterpret_cast<UINT_PTR>(note.data())), 0);
  EXPECT_EQ(Calls(kPingImageBlob), 1);
}

TEST_F(ProbeFaultsTest, FailedReadAndMissingWandRefuse) {
  EXPECT_EQ(module.isSupportedW(nullptr, 0), 0);
  EXPECT_EQ(Calls(kWandGenesis), 0);
  // A TGA has no signature: only a wand's ping tells it, as its name picks.
  std::vector<unsigned char> header = ReadBytes(FixturePath("picture.tga"));
  header.resize(2048);
  std::basic_string<WCHAR> name = Wide("picture.tga");
  EXPECT_EQ(module.isSupportedW(name.c_str(), reinterpret_cast<UINT_PTR>(header.data())), 1);
  FailCall(kNewWand);
  EXPECT_EQ(module.isSupportedW(name.c_str(), reinterpret_cast<UINT_PTR>(header.data())), 0);
  EXPECT_TRUE(Held(kWand).empty());
  EXPECT_EQ(module.isSupportedW(name.c_str(), reinterpret_cast<UINT_PTR>(header.data())), 1);
  EXPECT_TRUE(Held(kWand).empty());
  EXPECT_EQ(StrayReleases(), std::vector<std::string>());
}

}  // namespace
