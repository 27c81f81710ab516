// An ICC profile of sRGB, written out from the standard's numbers when first
// asked for: a matrix/TRC display profile (ICC.1 version 2.1) with the sRGB
// primaries adapted to the D50 connection space and the sRGB tone curve.
#include "image/srgb_profile.h"

#include <math.h>
#include <string.h>

namespace {

const size_t kHeaderSize = 128;
const size_t kTagCount = 8;
const size_t kXyzSize = 20;   // 'XYZ ': signature, reserved, three s15Fixed16
const size_t kParaSize = 32;  // 'para' function 3: signature, reserved, type, five parameters
const char kDescription[] = "sRGB (velmora)";
const size_t kDescSize = 12 + sizeof kDescription + 4 + 4 + 2 + 1 + 67;  // textDescriptionType
const size_t kDescAligned = (kDescSize + 3) / 4 * 4;
const size_t kTagsStart = kHeaderSize + 4 + 12 * kTagCount;
const size_t kProfileSize = kTagsStart + kDescAligned + 4 * kXyzSize + kParaSize;

unsigned char profile[kProfileSize];

void Put32(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

void Put16(unsigned char* at, uint32_t value) {
  at[0] = static_cast<unsigned char>(value >> 8);
  at[1] = static_cast<unsigned char>(value);
}

void PutSignature(unsigned char* at, const char* signature) { memcpy(at, signature, 4); }

void PutFixed(unsigned char* at, double value) {
  Put32(at, static_cast<uint32_t>(static_cast<int32_t>(lround(value * 65536.0))));
}

void PutXyz(unsigned char* at, double x, double y, double z) {
  PutSignature(at, "XYZ ");
  PutFixed(at + 8, x);
  PutFixed(at + 12, y);
  PutFixed(at + 16, z);
}

void WriteProfile() {
  unsigned char* p = profile;
  Put32(p, kProfileSize);
  Put32(p + 8, 0x02100000);  // version 2.1
  PutSignature(p + 12, "mntr");
  PutSignature(p + 16, "RGB ");
  PutSignature(p + 20, "XYZ ");
  Put16(p + 24, 2026), Put16(p + 26, 1), Put16(p + 28, 1);  // a fixed date: the profile never changes
  PutSignature(p + 36, "acsp");
  // The connection space's illuminant, D50.
  PutFixed(p + 68, 0.9642), PutFixed(p + 72, 1.0), PutFixed(p + 76, 0.8249);

  struct Tag {
    const char* signature;
    size_t offset;
    size_t size;
  };
  size_t desc = kTagsStart, white = desc + kDescAligned, red = white + kXyzSize, green = red + kXyzSize,
         blue = green + kXyzSize, curve = blue + kXyzSize;
  // The three channels share one tone curve.
  const Tag tags[kTagCount] = {{"desc", desc, kDescSize},  {"wtpt", white, kXyzSize}, {"rXYZ", red, kXyzSize},
                               {"gXYZ", green, kXyzSize},  {"bXYZ", blue, kXyzSize},  {"rTRC", curve, kParaSize},
                               {"gTRC", curve, kParaSize}, {"bTRC", curve, kParaSize}};
  Put32(p + kHeaderSize, kTagCount);
  for (size_t i = 0; i < kTagCount; ++i) {
    unsigned char* entry = p + kHeaderSize + 4 + 12 * i;
    PutSignature(entry, tags[i].signature);
    Put32(entry + 4, static_cast<uint32_t>(tags[i].offset));
    Put32(entry + 8, static_cast<uint32_t>(tags[i].size));
  }

  PutSignature(p + desc, "desc");
  Put32(p + desc + 8, sizeof kDescription);
  memcpy(p + desc + 12, kDescription, sizeof kDescription);
  // No Unicode and no ScriptCode text follow: their counts stay 0.

  PutXyz(p + white, 0.9642, 1.0, 0.8249);
  // The sRGB primaries under D65, adapted to D50 by the Bradford transform.
  PutXyz(p + red, 0.4360747, 0.2225045, 0.0139322);
  PutXyz(p + green, 0.3850649, 0.7168786, 0.0971045);
  PutXyz(p + blue, 0.1430804, 0.0606169, 0.7141733);

  // Y = (aX + b)^g for X >= d, Y = cX below: the sRGB curve.
  PutSignature(p + curve, "para");
  Put16(p + curve + 8, 3);
  PutFixed(p + curve + 12, 2.4);
  PutFixed(p + curve + 16, 1.0 / 1.055);
  PutFixed(p + curve + 20, 0.055 / 1.055);
  PutFixed(p + curve + 24, 1.0 / 12.92);
  PutFixed(p + curve + 28, 0.04045);
}

}  // namespace

const unsigned char* SrgbProfile(size_t* length) {
  // Written once, by the first caller; the others wait for it.
  static const bool written = (WriteProfile(), true);
  (void)written;
  *length = kProfileSize;
  return profile;
}
