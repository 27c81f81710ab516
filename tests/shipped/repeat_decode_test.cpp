// A damaged picture decodes to the same DIB every time, or fails: a picture
// whose rows the library never wrote would show whatever its memory held
// before, and differ from one decode to the next.
#include <stdlib.h>
#include <string.h>

#include <filesystem>

#include "support/test_host.h"

namespace {

// Leaves freed blocks of many sizes full of one value, so that memory the
// next decode takes but never writes holds something else each time.
void ScribbleFreedMemory(unsigned char value) {
  for (size_t size = 64; size <= (size_t{1} << 22); size += size / 2) {
    void* block = malloc(size);
    if (block == nullptr) continue;
    memset(block, value, size);
    // The block must not be optimised away with its memset.
    __asm__ volatile("" : : "r"(block) : "memory");
    free(block);
  }
}

class RepeatDecodeTest : public ModuleTest {};

TEST_F(RepeatDecodeTest, EachRegressionInputDecodesAlikeTwiceOrFails) {
  const std::string folder = std::string(VELMORA_FUZZ_INPUTS) + "/regressions/get_picture";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string()[0] == '.') continue;
    SCOPED_TRACE(entry.path().string());
    std::vector<unsigned char> bytes = ReadBytes(entry.path().string());
    ScribbleFreedMemory(0xA5);
    Dib first = DecodeMemory(module, bytes);
    ScribbleFreedMemory(0x5A);
    Dib second = DecodeMemory(module, bytes);
    EXPECT_EQ(first.result, second.result);
    if (first.result != kResultSuccess || second.result != kResultSuccess) continue;
    EXPECT_EQ(first.header, second.header);
    EXPECT_TRUE(first.pixels == second.pixels) << "the two decodes gave different pixels";
  }
}

}  // namespace
