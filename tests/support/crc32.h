// The CRC-32 of zlib and PNG, for comparing a DIB with one recorded earlier.
#pragma once

#include <stdint.h>

#include <vector>

uint32_t Crc32(const std::vector<unsigned char>& bytes, uint32_t crc = 0);
