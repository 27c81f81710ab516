// PNG files made by hand, for pictures that no tool here will write: sizes
// past a tool's limits, or a header that promises more than the data holds.
#pragma once

#include <stdint.h>

#include <vector>

// A PNG of the given header whose image data is the raw (filtered) rows in
// stored, uncompressed zlib blocks. The rows may be fewer than the header
// promises.
std::vector<unsigned char> PngFile(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType,
                                   const std::vector<unsigned char>& rows);
