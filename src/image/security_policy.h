// The security policy that velmora puts on the image library at its start:
// a picture's bytes may not make the library open, write or fetch anything
// else, nor start a program, and a decompression bomb fails with a result
// code instead of exhausting the host.
#pragma once

#include <stdint.h>

// Applies the policy once, right after the library's start and before any
// wand reads data. A policy file of the system's stays in force beside it,
// and of two limits the lower holds. False when the library refused it.
bool ApplySecurityPolicy();

// The most pixels a picture may have in this build: 16384 x 16384 for a
// 64-bit host, 8192 x 8192 for a 32-bit one. The library takes its own area
// limit as the point past which the pixel cache goes to disk, so the decoder
// holds a picture to this one before the library makes room for it.
uint64_t LargestPictureArea();
