// The colour profile that pictures are converted to, so that their colours
// are right on a host without colour management.
#pragma once

#include <stddef.h>
#include <stdint.h>

// An ICC profile of sRGB, and its length; the bytes stay for the life of
// the module.
const unsigned char* SrgbProfile(size_t* length);
