// The largest pictures a 32-bit host opens, while it keeps the last two on
// screen, and what a host whose address space is full gets: a picture that
// does not fit fails with "no memory", and no temporary file of the library
// stays behind, whatever the result.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_host.h"

namespace {

class LargestPicturesTest : public ModuleTest {
 protected:
  // The library's temporary files go to a folder of this test's own, as to
  // %TEMP%, so that another test's files are not counted.
  void SetUp() override {
    ModuleTest::SetUp();
    HoldAboveTwoGiB();
    temporary = ScratchFolder();
    for (int i = 0; i < 2; ++i) {
      const char* value = getenv(kNames[i]);
      before[i] = value != nullptr ? value : "";
      SetEnvironment(kNames[i], temporary);
    }
  }
  void TearDown() override {
    for (void* address : aboveTwoGiB) VirtualFree(address, 0, MEM_RELEASE);
    for (int i = 0; i < 2; ++i) SetEnvironment(kNames[i], before[i]);
    ModuleTest::TearDown();
  }
  std::vector<std::string> LeftBehind() {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(temporary)) {
      left.push_back(entry.path().filename().string());
    }
    return left;
  }
  // GetPicture as a host calls it, the blocks given back at once: no copy
  // of the picture in the test's own memory.
  ResultCode Decode(const std::string& path, const std::vector<unsigned char>* bytes,
                    size_t* pixelSize) {
    HLOCAL header = nullptr, bits = nullptr;
    ResultCode result =
        bytes != nullptr
            ? module.getPicture(reinterpret_cast<const char*>(bytes->data()),
                                static_cast<LONG_PTR>(bytes->size()), kInputMemory, &header, &bits,
                                nullptr, 0)
            : module.getPicture(path.c_str(), 0, kInputFile, &header, &bits, nullptr, 0);
    if (result == kResultSuccess) {
      *pixelSize = LocalSize(bits);
      LocalFree(header);
      LocalFree(bits);
    }
    return result;
  }
  // A 32-bit host that is not large-address-aware has 2 GiB of address
  // space on Windows; Wine may give it more, which is taken here.
  void HoldAboveTwoGiB() {
    if (sizeof(void*) != 4) return;
    for (uint64_t address = 0x80000000u; address < 0x100000000u; address += 1u << 20) {
      void* block = VirtualAlloc(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), 1u << 20,
                                 MEM_RESERVE, PAGE_NOACCESS);
      if (block != nullptr) aboveTwoGiB.push_back(block);
    }
  }
  std::vector<void*> aboveTwoGiB;
  static constexpr const char* kNames[2] = {"TMP", "TEMP"};
  std::string before[2];
  std::string temporary;
};

struct LargestRow {
  const char* file;
  int bytesPerPixel;
};

const LargestRow kLargest[] = {
    {"largest-rgb.png", 3}, {"largest-rgb.jpg", 3},  {"largest-rgb.tif", 3},
    {"largest-rgba.png", 4}, {"largest-rgba.tif", 4},
};

const size_t kSide = 8192;

TEST_F(LargestPicturesTest, OpenWhileTheHostHoldsTwoOfTheSameSize) {
  for (const LargestRow& row : kLargest) {
    std::string path = FixturePath(std::string("formats/") + row.file);
    size_t dibSize = kSide * kSide * row.bytesPerPixel;
    // The two pictures the host still shows, written as a host writes them.
    HLOCAL shown[2];
    for (HLOCAL& block : shown) {
      block = LocalAlloc(LMEM_FIXED, dibSize);
      ASSERT_NE(block, nullptr);
      memset(block, 0x5A, dibSize);
    }
    std::vector<unsigned char> bytes = ReadBytes(path);
    for (bool fromMemory : {false, true}) {
      SCOPED_TRACE(std::string(row.file) + (fromMemory ? " from memory" : " by name"));
      size_t pixelSize = 0;
      EXPECT_EQ(Decode(path, fromMemory ? &bytes : nullptr, &pixelSize), kResultSuccess);
      EXPECT_EQ(pixelSize, dibSize);
      EXPECT_EQ(LeftBehind(), std::vector<std::string>());
    }
    for (HLOCAL block : shown) LocalFree(block);
  }
}

#if UINTPTR_MAX == 0xFFFFFFFFu
// Takes the address space in blocks of 1 MiB until at most `left` MiB of it
// remain free, as a host's own memory does.
std::vector<void*> HoldAddressSpace(size_t left) {
  std::vector<void*> held;
  while (void* address = VirtualAlloc(nullptr, 1u << 20, MEM_RESERVE, PAGE_NOACCESS)) {
    held.push_back(address);
  }
  for (size_t freed = 0; freed < left && !held.empty(); ++freed) {
    VirtualFree(held.back(), 0, MEM_RELEASE);
    held.pop_back();
  }
  return held;
}

// At each point of the way a decode can run out of room (the file's bytes,
// the ping, the read, the pixel cache, the blocks), the host gets the picture
// or "no memory", never "broken data", and no temporary file stays behind.
TEST_F(LargestPicturesTest, WhatDoesNotFitGivesNoMemoryAndLeavesNoFile) {
  // The library starts while there is room for it.
  size_t pixelSize = 0;
  ASSERT_EQ(Decode(CorpusPath("pngsuite/png/basn2c08.png"), nullptr, &pixelSize), kResultSuccess);
  for (const char* file : {"largest-rgb.png", "largest-rgba.tif"}) {
    std::string path = FixturePath(std::string("formats/") + file);
    for (size_t left : {8u, 64u, 160u, 300u, 420u}) {
      SCOPED_TRACE(std::string(file) + " with " + std::to_string(left) + " MiB left");
      std::vector<void*> held = HoldAddressSpace(left);
      ResultCode result = Decode(path, nullptr, &pixelSize);
      for (void* address : held) VirtualFree(address, 0, MEM_RELEASE);
      EXPECT_TRUE(result == kResultSuccess || result == kResultOutOfMemory) << result;
      EXPECT_EQ(LeftBehind(), std::vector<std::string>());
    }
  }
}
#endif

}  // namespace
