/*
 * Builds five complete picture files in memory without an image library. Small helpers append
 * numbers to a byte vector, low byte first for BMP and GIF and high byte first for PNG, and one
 * builder for each picture puts headers and pixels together with them. TestPictures pairs each
 * result with a file name and its size. Those sizes repeat the numbers inside the builders, so the
 * two must be changed together. Nothing is kept between calls.
 */
#include "velmora-host/test_pictures.h"

#include <stdint.h>

namespace {

// The low byte goes first and bits above the sixteenth are dropped: 0x0102 is written as 02 01.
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
  // The pixels follow the two headers and a table of four bytes a colour. Rgb24 has no table, so
  // they start at 54 and the file has 54 + 24 = 78 bytes; Palette8 has four colours, so they start
  // at 70 and the file has 94.
  uint32_t offset = 14 + 40 + 4 * colours;
  std::vector<unsigned char> bytes = {'B', 'M'};
  Put32(&bytes, offset + pixelBytes);
  Put32(&bytes, 0);
  Put32(&bytes, offset);
  Put32(&bytes, 40);
  Put32(&bytes, static_cast<uint32_t>(width));
  // A positive height is what declares the rows to be stored bottom row first.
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
    // BMP rows fill a multiple of four bytes. The size passed to Headers counts 12 bytes a row, so
    // it must change along with this padding.
    bytes.insert(bytes.end(), 3, 0);
  }
  return bytes;
}

std::vector<unsigned char> Palette8() {
  std::vector<unsigned char> bytes = Headers(5, 3, 8, 4, 3 * 8);
  const uint32_t colours[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};  // as RGBQUAD: B, G, R, 0
  // Low byte first, 0x00FF0000 becomes 00 00 FF 00, which is blue 0, green 0, red 255.
  for (uint32_t colour : colours) Put32(&bytes, colour);
  // PaletteGif has the same rows and colours, but there the first row is the top one, so the two
  // pictures are upside down to each other.
  const unsigned char rows[3][5] = {{0, 1, 2, 3, 0}, {1, 2, 3, 0, 1}, {3, 3, 1, 1, 2}};
  for (const auto& row : rows) {
    bytes.insert(bytes.end(), row, row + 5);
    bytes.insert(bytes.end(), 3, 0);
  }
  return bytes;
}

void PutBig32(std::vector<unsigned char>* bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes->push_back(static_cast<unsigned char>(value >> shift));
}

uint32_t Crc32(const unsigned char* bytes, size_t count) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    // 0u - (crc & 1) is all ones when the lowest bit is set and zero otherwise, so the polynomial
    // is applied only for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutChunk(std::vector<unsigned char>* png, const char* type, const std::vector<unsigned char>& data) {
  PutBig32(png, static_cast<uint32_t>(data.size()));
  // Taken after the length is written, because a PNG chunk's CRC covers the type and the data but
  // not the length. IEND has no data, so its length is 0 and its CRC covers just the four type
  // letters.
  size_t start = png->size();
  png->insert(png->end(), type, type + 4);
  png->insert(png->end(), data.begin(), data.end());
  PutBig32(png, Crc32(png->data() + start, png->size() - start));
}

std::vector<unsigned char> RgbPng() {
  const int width = 4, height = 3;
  std::vector<unsigned char> rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      // Red runs through 0, 85, 170, 255 across a row, green through 0, 127, 254 down the rows,
      // and blue falls from 255 to 75.
      rows.push_back(static_cast<unsigned char>(x * 85));
      rows.push_back(static_cast<unsigned char>(y * 127));
      rows.push_back(static_cast<unsigned char>(255 - x * 60));
    }
  }
  // A zlib stream of one final stored block, then the Adler-32 of the rows.
  std::vector<unsigned char> zlib = {0x78, 0x01, 0x01};
  // A stored block gives its length and then the complement of it, low byte first. Three rows of 1
  // + 12 bytes make 39, written as 27 00 D8 FF. The field has 16 bits, so a larger picture would
  // need more blocks.
  Put16(&zlib, static_cast<uint32_t>(rows.size()));
  Put16(&zlib, static_cast<uint32_t>(~rows.size() & 0xFFFF));
  zlib.insert(zlib.end(), rows.begin(), rows.end());
  uint32_t a = 1, b = 0;
  for (unsigned char byte : rows) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(&zlib, (b << 16) | a);
  std::vector<unsigned char> header;
  PutBig32(&header, width);
  PutBig32(&header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits a channel, RGB
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(&png, "IHDR", header);
  PutChunk(&png, "IDAT", zlib);
  PutChunk(&png, "IEND", {});
  return png;
}

std::vector<unsigned char> PaletteGif() {
  const int width = 5, height = 3;
  const unsigned char pixels[height][width] = {{0, 1, 2, 3, 0}, {1, 2, 3, 0, 1}, {3, 3, 1, 1, 2}};
  std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(&gif, width);
  Put16(&gif, height);
  // In 0x81 the top bit announces the table and the low three bits, here 1, give its size as 2 to
  // the power 1 + 1.
  gif.insert(gif.end(), {0x81, 0, 0});  // a global table of 4 colours
  gif.insert(gif.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
  gif.push_back(0x2C);
  Put16(&gif, 0);
  Put16(&gif, 0);
  Put16(&gif, width);
  Put16(&gif, height);
  gif.push_back(0);
  // A clear code before every pixel keeps the codes at 3 bits and the
  // dictionary empty: no compression, no dictionary to get wrong.
  const unsigned kClear = 4, kEnd = 5;
  std::vector<unsigned> codes;
  for (const auto& row : pixels) {
    for (unsigned char pixel : row) codes.insert(codes.end(), {kClear, pixel});
  }
  codes.push_back(kEnd);
  std::vector<unsigned char> data;
  uint32_t bits = 0;
  int count = 0;
  for (unsigned code : codes) {
    // Codes are packed from the lowest bit up. The first three, 4, 0 and 4, make 0x104 in nine
    // bits: the byte 04 goes out and one bit is carried on.
    bits |= code << count;
    count += 3;
    for (; count >= 8; count -= 8, bits >>= 8) data.push_back(static_cast<unsigned char>(bits));
  }
  // The 15 pixels take 30 codes, and the end code makes 31, or 93 bits: eleven full bytes and five
  // bits that go out here in a twelfth.
  if (count > 0) data.push_back(static_cast<unsigned char>(bits));
  // A size of 2 makes 4 the clear code, 5 the end code and the first codes three bits wide, so it
  // must agree with kClear, kEnd and the packing loop.
  gif.push_back(2);  // the smallest code size
  // The data goes out as one sub-block whose length is a single byte, so it must not exceed 255
  // bytes.
  gif.push_back(static_cast<unsigned char>(data.size()));
  gif.insert(gif.end(), data.begin(), data.end());
  gif.insert(gif.end(), {0, 0x3B});
  return gif;
}

std::vector<unsigned char> RgbPpm() {
  const char header[] = "P6\n3 2\n255\n";
  // The minus one leaves out the string's closing zero, which a reader would take for the first
  // colour sample.
  std::vector<unsigned char> ppm(header, header + sizeof header - 1);
  const unsigned char pixels[18] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
  ppm.insert(ppm.end(), pixels, pixels + sizeof pixels);
  return ppm;
}

}  // namespace

std::vector<TestPicture> TestPictures() {
  return {{"rgb24.bmp", Rgb24(), 3, 2},
          {"palette8.bmp", Palette8(), 5, 3},
          {"rgb.png", RgbPng(), 4, 3},
          {"palette.gif", PaletteGif(), 5, 3},
          {"rgb.ppm", RgbPpm(), 3, 2}};
}
