// The pixels of a DIB as RGBA rows from the top, for comparing with the RGBA
// that another decoder read from the same picture.
#pragma once

#include <vector>

#include "support/test_host.h"

// Empty when the DIB uses a form that this reader does not know.
std::vector<unsigned char> DibToRgba(const Dib& dib);
