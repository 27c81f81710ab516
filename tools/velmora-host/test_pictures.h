// The pictures `check` makes for itself when it is given none, one or two of
// each of several formats, written byte by byte and small enough to read in
// a dump.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct TestPicture {
  std::string name;
  std::vector<unsigned char> bytes;
  int32_t width;
  int32_t height;
};

// BMP: 3 x 2 at 24 bits (rows padded from 9 to 12 bytes), and 5 x 3 at 8
// bits with a colour table of four entries. PNG: 4 x 3 RGB, its pixels in a
// stored (uncompressed) deflate block. GIF: 5 x 3 with four colours, every
// pixel its own LZW code. PPM: 3 x 2 binary RGB.
std::vector<TestPicture> TestPictures();
