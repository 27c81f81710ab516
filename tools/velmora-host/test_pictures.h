// The pictures `check` makes for itself when it is given none: BMP files
// written byte by byte, small enough to read in a dump.
#pragma once

#include <string>
#include <vector>

struct TestPicture {
  std::string name;
  std::vector<unsigned char> bytes;
};

// 3 x 2 at 24 bits (rows padded from 9 to 12 bytes), and 5 x 3 at 8 bits
// with a colour table of four entries.
std::vector<TestPicture> TestPictures();
