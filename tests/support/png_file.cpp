/*
 * Builds a PNG in memory from a header, one IDAT chunk and an end chunk. PngFile wraps the rows in
 * a zlib stream of stored blocks, and AppendChunk frames each part with its length and CRC.
 * Nothing checks the rows against the header.
 */
#include "support/png_file.h"

#include <algorithm>

namespace {

uint32_t Crc32(const unsigned char* bytes, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void Append32(std::vector<unsigned char>* bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes->push_back(static_cast<unsigned char>(value >> shift));
}

void AppendChunk(std::vector<unsigned char>* png, const char* type, const std::vector<unsigned char>& body) {
  Append32(png, static_cast<uint32_t>(body.size()));
  size_t start = png->size();
  png->insert(png->end(), type, type + 4);
  png->insert(png->end(), body.begin(), body.end());
  // The CRC covers the type and the body but not the length, so start is taken after the length is
  // written.
  Append32(png, Crc32(png->data() + start, png->size() - start));
}

}  // namespace

std::vector<unsigned char> PngFile(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType,
                                   const std::vector<unsigned char>& rows) {
  std::vector<unsigned char> header;
  Append32(&header, width);
  Append32(&header, height);
  header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});

  std::vector<unsigned char> data = {0x78, 0x01};
  size_t at = 0;
  do {
    // A stored block's length has 16 bits: 70000 bytes become blocks of 65535 and 4465, the second
    // marked as last. Empty rows still give one final block.
    size_t length = std::min<size_t>(65535, rows.size() - at);
    data.push_back(at + length == rows.size() ? 1 : 0);
    data.push_back(length & 0xFF), data.push_back((length >> 8) & 0xFF);
    data.push_back(~length & 0xFF), data.push_back((~length >> 8) & 0xFF);
    data.insert(data.end(), rows.begin() + at, rows.begin() + at + length);
    at += length;
  } while (at < rows.size());
  uint32_t a = 1, b = 0;
  // This is Adler-32, where b must add the a that was just updated.
  for (unsigned char byte : rows) a = (a + byte) % 65521, b = (b + a) % 65521;
  Append32(&data, (b << 16) | a);

  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  AppendChunk(&png, "IHDR", header);
  AppendChunk(&png, "IDAT", data);
  AppendChunk(&png, "IEND", {});
  return png;
}
