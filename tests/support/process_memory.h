// The most memory this process has held at once, in bytes.
#pragma once

#include <stdint.h>

uint64_t PeakProcessMemory();
