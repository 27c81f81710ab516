// Our patches of the library's readers and of its BMP writer change no
// picture that it already read right: every picture of the corpus gives the
// result, and for a DIB the very blocks, that the library gave before them.
#include <stdio.h>

#include "support/crc32.h"
#include "support/test_host.h"

namespace {

class CorpusAsBeforeTest : public ModuleTest {};

TEST_F(CorpusAsBeforeTest, EveryPictureDecodesAsBefore) {
  FILE* list = fopen(VELMORA_CORPUS_DIBS, "r");
  ASSERT_NE(list, nullptr) << VELMORA_CORPUS_DIBS;
  char line[256];
  int pictures = 0;
  while (fgets(line, sizeof line, list) != nullptr) {
    char name[128];
    int result = 0;
    unsigned long long size = 0;
    unsigned crc = 0;
    int fields = sscanf(line, "%127s %d %llu %x", name, &result, &size, &crc);
    if (line[0] == '#' || fields < 2) continue;
    SCOPED_TRACE(name);
    ++pictures;
    Dib dib = DecodeFile(module, CorpusPath(std::string("pngsuite/png/") + name));
    ASSERT_EQ(dib.result, result);
    if (result != kResultSuccess) continue;
    EXPECT_EQ(dib.header.size() + dib.pixels.size(), size);
    EXPECT_EQ(Crc32(dib.pixels, Crc32(dib.header)), crc);
  }
  fclose(list);
  EXPECT_GT(pictures, 0);
}

}  // namespace
