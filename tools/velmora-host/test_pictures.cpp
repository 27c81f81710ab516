#include "velmora-host/test_pictures.h"

#include <stdint.h>

namespace {

void Put16(std::vector<unsigned char>* bytes, uint32_t value) {
  bytes->push_back(static_cast<unsigned char>(value));
  bytes->push_back(static_cast<unsigned char>(value >> 8));
}

void Put32(std::vector<unsigned char>* bytes, uint32_t value) {
  Put16(bytes, value & 0xFFFF);
  Put16(bytes, value >> 16);
}

// A file header and a 40-byte BITMAPINFOHEADER for a bottom-up BI_RGB bitmap.
std::vector<unsigned char> Headers(int32_t width, int32_t height, int bitCount, uint32_t colours,
                                   uint32_t pixelBytes) {
  uint32_t offset = 14 + 40 + 4 * colours;
  std::vector<unsigned char> bytes = {'B', 'M'};
  Put32(&bytes, offset + pixelBytes);
  Put32(&bytes, 0);
  Put32(&bytes, offset);
  Put32(&bytes, 40);
  Put32(&bytes, static_cast<uint32_t>(width));
  Put32(&bytes, static_cast<uint32_t>(height));
  Put16(&bytes, 1);
  Put16(&bytes, static_cast<uint32_t>(bitCount));
  Put32(&bytes, 0);
  Put32(&bytes, pixelBytes);
  Put32(&bytes, 2835);  // 72 dots per inch
  Put32(&bytes, 2835);
  Put32(&bytes, colours);
  Put32(&bytes, 0);
  return bytes;
}

std::vector<unsigned char> Rgb24() {
  // Bottom row first: red, green, blue; then white, black, grey. BGR order.
  const unsigned char rows[2][9] = {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 255, 255, 0, 0, 0, 128, 128, 128}};
  std::vector<unsigned char> bytes = Headers(3, 2, 24, 0, 2 * 12);
  for (const auto& row : rows) {
    bytes.insert(bytes.end(), row, row + 9);
    bytes.insert(bytes.end(), 3, 0);
  }
  return bytes;
}

std::vector<unsigned char> Palette8() {
  std::vector<unsigned char> bytes = Headers(5, 3, 8, 4, 3 * 8);
  const uint32_t colours[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};  // as RGBQUAD: B, G, R, 0
  for (uint32_t colour : colours) Put32(&bytes, colour);
  const unsigned char rows[3][5] = {{0, 1, 2, 3, 0}, {1, 2, 3, 0, 1}, {3, 3, 1, 1, 2}};
  for (const auto& row : rows) {
    bytes.insert(bytes.end(), row, row + 5);
    bytes.insert(bytes.end(), 3, 0);
  }
  return bytes;
}

}  // namespace

std::vector<TestPicture> TestPictures() { return {{"rgb24.bmp", Rgb24()}, {"palette8.bmp", Palette8()}}; }
