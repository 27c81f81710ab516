// GetPictureInfo and GetPictureInfoW as a host sees them: by file name and
// from memory, the size, depth and density of the DIB that GetPicture hands
// over, told from the library's ping of the picture; the decoder's codes where
// the ping can't tell them.
#include <string.h>

#include <fstream>

#include "support/test_host.h"

namespace {

const unsigned char kUnwritten = 0xA5;

// A DIB's pixels per metre as dots per inch, to the nearest.
int DotsPerInch(int32_t pelsPerMeter) { return static_cast<int>(pelsPerMeter * 0.0254 + 0.5); }

class PictureInfoTest : public ModuleTest {
 protected:
  // The record starts out as kUnwritten in every byte.
  ResultCode Ask(GetPictureInfoFunction function, const void* source, LONG_PTR length, uint32_t flags) {
    memset(&info, kUnwritten, sizeof info);
    return function(source, length, flags, &info);
  }
  ResultCode AskAboutFile(const std::string& path) { return Ask(module.getPictureInfo, path.c_str(), 0, kInputFile); }
  ResultCode AskAboutWideFile(const std::string& path) {
    std::basic_string<WCHAR> name = Wide(path);
    return Ask(module.getPictureInfoW, name.c_str(), 0, kInputFile);
  }
  ResultCode AskAboutMemory(GetPictureInfoFunction function, const std::vector<unsigned char>& bytes) {
    return Ask(function, bytes.data(), static_cast<LONG_PTR>(bytes.size()), kInputMemory);
  }
  // The record just asked for is the size, depth and density of the DIB.
  void ExpectRecordOf(const Dib& dib) {
    EXPECT_EQ(info.width, dib.layout.width);
    EXPECT_EQ(static_cast<uint32_t>(info.height), dib.layout.rows);
    EXPECT_EQ(info.bitDepth, dib.layout.bitCount);
    EXPECT_EQ(info.xDensity, DotsPerInch(dib.layout.xPelsPerMeter));
    EXPECT_EQ(info.yDensity, DotsPerInch(dib.layout.yPelsPerMeter));
  }
  bool Untouched() const {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&info);
    for (size_t i = 0; i < sizeof info; ++i) {
      if (bytes[i] != kUnwritten) return false;
    }
    return true;
  }
  // In the 64-bit layout the two bytes before textInfo are the host's.
  bool GapUntouched() const {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&info);
    return sizeof(PictureInfo) == 26 || (bytes[22] == kUnwritten && bytes[23] == kUnwritten);
  }
  PictureInfo info;
};

struct InfoCase {
  const char* fixture;
  int width, height;
  int bitDepth;               // of the DIB that GetPicture hands over
  int xDensity, yDensity;     // dots per inch; 0 where the picture names none
  bool knownByContent;        // false: a format that only a file's name tells
  bool shippedLibraryOnly = false;  // Debian's ImageMagick 6 pings it as less than it reads
};

// Where the ping of Debian's ImageMagick 6 stops before it tells the DIB,
// which our patches mend in the shipped library: there the case is the
// library's known gap.
bool LibraryPingsWhatItReads(const InfoCase& c) {
#if defined(VELMORA_LIBRARY_IS_DEBIANS)
  return !c.shippedLibraryOnly;
#else
  (void)c;
  return true;
#endif
}

// Each row also holds for the DIB that GetPicture gives for the file, so that
// the record is what a host then gets.
TEST_F(PictureInfoTest, RecordTellsWhatGetPictureHandsOver) {
  const InfoCase cases[] = {
      {"picture.png", 240, 180, 24, 0, 0, true},
      {"picture.jpg", 240, 180, 24, 0, 0, true},
      {"picture.bmp", 240, 180, 24, 0, 0, true},
      {"picture.tif", 240, 180, 24, 0, 0, true},
      {"picture.webp", 240, 180, 24, 0, 0, true},
      {"picture.gif", 240, 180, 8, 0, 0, true},
      {"picture.xpm", 240, 180, 8, 0, 0, true},
      {"picture.sgi", 240, 180, 24, 0, 0, true},
      // The header's 16-colour palette goes unused by 24-bit planes.
      {"picture.pcx", 240, 180, 24, 0, 0, true},
      // Colour-converted from its Adobe RGB profile.
      {"adobe-rgb.jpg", 240, 180, 24, 0, 0, true},
      // The first image: the first frame (of two colours), the merged
      // picture, the first page, also of more pages than the frame limit.
      {"animated.gif", 100, 100, 1, 0, 0, true},
      {"layered.psd", 64, 48, 24, 0, 0, true},
      {"pages.tif", 80, 60, 24, 0, 0, true},
      {"many-pages.tif", 80, 60, 24, 0, 0, true},
      // A GIF's first frame on its logical screen, transparent around it.
      {"frame-on-screen.gif", 12, 8, 32, 0, 0, true},
      {"frame-past-screen.gif", 14, 9, 32, 0, 0, true},
      {"density-300.png", 50, 40, 24, 300, 300, true},
      {"density-300.jpg", 50, 40, 24, 300, 300, true},
      {"density-72x144.bmp", 50, 40, 24, 72, 144, true},
      {"density-118cm.tif", 50, 40, 24, 300, 300, true},
      {"targa-32.tga", 240, 180, 32, 0, 0, false},
      // Colour-map indexes, whose colour map the reader makes only as it decodes.
      {"targa-palette.tga", 240, 180, 8, 0, 0, false},
      {"sizes.ico", 48, 48, 32, 0, 0, false},
      // What a reader once told only as it decoded: an alpha sample,
      // unassociated and associated; the direct colours of a colour-mapped
      // TIFF that is read as RGBA; a WBMP's two colours; the colour maps of
      // a 1-bit and an 8-bit PCX, which their planes decide.
      {"alpha.tif", 50, 40, 32, 0, 0, true, true},
      {"alpha-associated.tif", 50, 40, 32, 0, 0, true, true},
      {"palette-without-rows-per-strip.tif", 50, 40, 24, 0, 0, true, true},
      {"picture.wbmp", 240, 180, 1, 0, 0, false, true},
      {"truth/pcx-1bit.pcx", 13, 7, 1, 100, 100, true, true},
      {"truth/pcx-grey8.pcx", 13, 7, 8, 100, 100, true, true},
      // Palettes past 256 colours, which the library reads as direct colour,
      // and longer maps of which 8-bit pixels name only the first 256.
      {"truth/xpm-320-colours.xpm", 16, 20, 24, 0, 0, true, true},
      {"truth/sgi-grey-16-bit.sgi", 16, 20, 24, 0, 0, true, true},
      {"truth/dicom-grey-16-bit.dcm", 16, 20, 24, 0, 0, true, true},
      {"truth/sixel-300-registers.six", 20, 6, 24, 0, 0, false, true},
      {"truth/sun-map-of-300.ras", 16, 20, 8, 0, 0, true, true},
      {"truth/pict-table-of-300.pict", 16, 20, 24, 72, 72, false, true},
      {"truth/tga-map-from-entry-16.tga", 16, 20, 8, 0, 0, false, true},
      {"truth/tiff-palette-12-bit.tif", 16, 20, 24, 0, 0, true, true},
      {"truth/tiff-palette-16-bit.tif", 16, 20, 24, 0, 0, true, true},
      {"truth/tiff-palette-16-bit-alpha.tif", 16, 20, 32, 0, 0, true, true},
      {"truth/miff-300-colours.miff", 16, 20, 24, 0, 0, true, true},
      {"truth/miff-300-colours-rle.miff", 16, 20, 24, 0, 0, true, true},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    if (!LibraryPingsWhatItReads(c)) continue;
    std::string path = FixturePath(c.fixture);
    std::vector<unsigned char> bytes = ReadBytes(path);
    Dib dib = DecodeFile(module, path);
    ASSERT_EQ(dib.result, kResultSuccess);
    EXPECT_EQ(dib.layout.width, c.width);
    EXPECT_EQ(dib.layout.rows, static_cast<uint32_t>(c.height));
    EXPECT_EQ(dib.layout.bitCount, c.bitDepth);
    EXPECT_EQ(DotsPerInch(dib.layout.xPelsPerMeter), c.xDensity);
    EXPECT_EQ(DotsPerInch(dib.layout.yPelsPerMeter), c.yDensity);

    const char* inputs[] = {"by ANSI name", "by wide name", "from memory by GetPictureInfo",
                            "from memory by GetPictureInfoW"};
    for (int input = 0; input < 4; ++input) {
      SCOPED_TRACE(inputs[input]);
      ResultCode result = input == 0   ? AskAboutFile(path)
                          : input == 1 ? AskAboutWideFile(path)
                                       : AskAboutMemory(input == 2 ? module.getPictureInfo : module.getPictureInfoW,
                                                        bytes);
      if (input >= 2 && !c.knownByContent) {
        // A memory image has no name to tell its format by.
        EXPECT_EQ(result, kResultUnknownFormat);
        EXPECT_TRUE(Untouched());
        continue;
      }
      ASSERT_EQ(result, kResultSuccess);
      EXPECT_EQ(info.left, 0);
      EXPECT_EQ(info.top, 0);
      EXPECT_EQ(info.width, c.width);
      EXPECT_EQ(info.height, c.height);
      EXPECT_EQ(info.bitDepth, c.bitDepth);
      EXPECT_EQ(info.xDensity, c.xDensity);
      EXPECT_EQ(info.yDensity, c.yDensity);
      EXPECT_EQ(info.textInfo, nullptr);
      EXPECT_TRUE(GapUntouched());
    }
  }
}

// Every good file of the PNG suite: the record of its memory image is the
// size, depth and density of the DIB that GetPicture makes of it.
TEST_F(PictureInfoTest, PngSuiteRecordsMatchTheirDibs) {
  int compared = 0;
  for (const std::string& png : FilesIn(CorpusPath("pngsuite/png"), ".png")) {
    if (BaseName(png)[0] == 'x') continue;
    SCOPED_TRACE(BaseName(png));
    std::vector<unsigned char> bytes = ReadBytes(png);
    Dib dib = DecodeMemory(module, bytes);
    ASSERT_EQ(dib.result, kResultSuccess);
    ASSERT_EQ(AskAboutMemory(module.getPictureInfo, bytes), kResultSuccess);
    ExpectRecordOf(dib);
    ++compared;
  }
  EXPECT_GT(compared, 150);
}

// Camera raws, read by their name as the developed photo and from memory as
// whatever their bytes name (a DNG's preview, an iPhone's raw): the record of
// each is the DIB that GetPicture makes of it, where it makes one.
TEST_F(PictureInfoTest, RawRecordsMatchTheirDibs) {
  int compared = 0;
  for (const std::string& path : FilesIn(FixturePath("raws"), "")) {
    SCOPED_TRACE(BaseName(path));
    std::vector<unsigned char> bytes = ReadBytes(path);
    Dib byFile = DecodeFile(module, path);
    if (byFile.result == kResultSuccess) {
      ASSERT_EQ(AskAboutFile(path), kResultSuccess);
      ExpectRecordOf(byFile);
      ++compared;
    }
    Dib byMemory = DecodeMemory(module, bytes);
    if (byMemory.result == kResultSuccess) {
      ASSERT_EQ(AskAboutMemory(module.getPictureInfo, bytes), kResultSuccess);
      ExpectRecordOf(byMemory);
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

// A photo whose file says the camera was turned, in each orientation and
// format that the photo fixtures hold: the record has the upright size that
// GetPicture hands over, by file and from memory.
TEST_F(PictureInfoTest, TurnedPhotosHaveTheirUprightSize) {
  std::ifstream list(FixturePath("photos/cases.txt"));
  std::string kind, picture, reference, step;
  int compared = 0, turned = 0;
  while (list >> kind >> picture >> reference >> step) {
    if (kind != "upright") continue;
    SCOPED_TRACE(picture);
    std::string path = FixturePath("photos/" + picture);
    std::vector<unsigned char> bytes = ReadBytes(path);
    Dib dib = DecodeFile(module, path);
    ASSERT_EQ(dib.result, kResultSuccess);
    ASSERT_EQ(AskAboutFile(path), kResultSuccess);
    EXPECT_EQ(info.width, dib.layout.width);
    EXPECT_EQ(static_cast<uint32_t>(info.height), dib.layout.rows);
    Dib fromMemory = DecodeMemory(module, bytes);
    ASSERT_EQ(fromMemory.result, kResultSuccess);
    ASSERT_EQ(AskAboutMemory(module.getPictureInfo, bytes), kResultSuccess);
    EXPECT_EQ(info.width, fromMemory.layout.width);
    EXPECT_EQ(static_cast<uint32_t>(info.height), fromMemory.layout.rows);
    if (dib.layout.width < static_cast<int32_t>(dib.layout.rows)) ++turned;
    ++compared;
  }
  EXPECT_GT(compared, 20);
  // The photos are wider than tall as stored: some came back turned.
  EXPECT_GT(turned, 0);
}

// Every photo fixture, turned or in another colour space (a grey JPEG with
// a grey profile, which GetPicture hands over converted to sRGB in direct
// colours): the record is the DIB that GetPicture makes of the file.
TEST_F(PictureInfoTest, PhotoRecordsMatchTheirDibs) {
  std::ifstream list(FixturePath("photos/cases.txt"));
  std::string kind, picture, reference, step;
  int compared = 0;
  while (list >> kind >> picture >> reference >> step) {
    SCOPED_TRACE(picture);
    std::string path = FixturePath("photos/" + picture);
    Dib dib = DecodeFile(module, path);
    ASSERT_EQ(dib.result, kResultSuccess);
    ASSERT_EQ(AskAboutFile(path), kResultSuccess);
    ExpectRecordOf(dib);
    ++compared;
  }
  EXPECT_GT(compared, 50);
}

struct CodeCase {
  const char* name;
  std::vector<unsigned char> bytes;
  ResultCode result;
};

std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// What the ping can't read gets GetPicture's codes, and 2 where the library
// has no reader for the bytes; the record stays as the host left it.
TEST_F(PictureInfoTest, UnreadableInputGetsTheDecodersCodes) {
  std::vector<unsigned char> png = ReadBytes(CorpusPath("pngsuite/png/basn2c08.png"));
  std::vector<unsigned char> badChecksum = png;
  badChecksum[29] ^= 0xFF;  // inside the header chunk's checksum
  const CodeCase cases[] = {
      {"no bytes", {}, kResultFileReadError},
      {"text", std::vector<unsigned char>(5000, 'a'), kResultUnknownFormat},
      {"zeros", std::vector<unsigned char>(5000, 0), kResultUnknownFormat},
      {"a PNG signature that a line-end conversion broke", ReadBytes(CorpusPath("pngsuite/png/xcrn0g04.png")),
       kResultUnknownFormat},
      // Formats that velmora does not let the library read.
      {"SVG", [] {
         std::string svg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>";
         return std::vector<unsigned char>(svg.begin(), svg.end());
       }(),
       kResultUnknownFormat},
      {"PDF", [] {
         std::string pdf = "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";
         return std::vector<unsigned char>(pdf.begin(), pdf.end());
       }(),
       kResultUnknownFormat},
      {"a PNG cut inside its header", Cut(png, 20), kResultFileReadError},
      {"a PNG whose header fails its checksum", badChecksum, kResultFileReadError},
      {"a JPEG cut before its frame header", Cut(ReadBytes(FixturePath("picture.jpg")), 300), kResultFileReadError},
      {"a PNG without image data", ReadBytes(CorpusPath("pngsuite/png/xd0n2c08.png")), kResultFileReadError},
      // Over the limits, as GetPicture tells them from the header.
      {"a GIF's screen of 65535 a side", ReadBytes(FixturePath("frame-huge-screen.gif")), kResultFileReadError},
  };
  std::string folder = ScratchFolder();
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = folder + "/input";
    WriteBytes(path, c.bytes);
    EXPECT_EQ(AskAboutFile(path), c.result);
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(AskAboutWideFile(path), c.result);
    EXPECT_TRUE(Untouched());
    unsigned char nothing = 0;
    EXPECT_EQ(c.bytes.empty() ? Ask(module.getPictureInfo, &nothing, 0, kInputMemory)
                              : AskAboutMemory(module.getPictureInfo, c.bytes),
              c.result);
    EXPECT_TRUE(Untouched());
  }
}

TEST_F(PictureInfoTest, MissingFileIsAReadError) {
  std::string name = ScratchFolder() + "/missing.png";
  EXPECT_EQ(AskAboutFile(name), kResultFileReadError);
  EXPECT_TRUE(Untouched());
  EXPECT_EQ(AskAboutWideFile(name), kResultFileReadError);
  EXPECT_TRUE(Untouched());
  // A name too long for the converted name's buffer is cut, not overrun.
  std::string overlong(1000, 'n');
  EXPECT_EQ(AskAboutFile(overlong), kResultFileReadError);
}

// The low three bits are the input kind, as for GetPicture; kinds 2 to 7
// read nothing and write nothing.
TEST_F(PictureInfoTest, FlagsNameTheInputKindAsForGetPicture) {
  std::string path = FixturePath("picture.png");
  std::vector<unsigned char> bytes = ReadBytes(path);
  for (GetPictureInfoFunction function : {module.getPictureInfo, module.getPictureInfoW}) {
    for (uint32_t flags : {2u, 3u, 4u, 5u, 6u, 7u, 0x80000002u}) {
      SCOPED_TRACE(flags);
      EXPECT_EQ(Ask(function, nullptr, 0, flags), kResultNotProvided);
      EXPECT_TRUE(Untouched());
    }
  }
  std::basic_string<WCHAR> wide = Wide(path);
  for (uint32_t flags : {8u, 0x80000000u}) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(Ask(module.getPictureInfo, path.c_str(), 0, flags), kResultSuccess);
    EXPECT_EQ(info.width, 240);
    EXPECT_EQ(Ask(module.getPictureInfoW, wide.c_str(), 0, flags), kResultSuccess);
    EXPECT_EQ(info.width, 240);
  }
  // Only the low 32 bits of a memory image's length count, as for GetPicture.
  LONG_PTR length = static_cast<LONG_PTR>(bytes.size());
  if (sizeof(LONG_PTR) == 8) length |= static_cast<LONG_PTR>(static_cast<uint64_t>(1) << 40);
  EXPECT_EQ(Ask(module.getPictureInfo, bytes.data(), length, kInputMemory | 8u), kResultSuccess);
  EXPECT_EQ(info.height, 180);
}

// The same bytes through either export give the same record, byte for byte.
TEST_F(PictureInfoTest, AnsiAndWideGiveTheSameRecord) {
  std::vector<unsigned char> bytes = ReadBytes(FixturePath("picture.gif"));
  ASSERT_EQ(AskAboutMemory(module.getPictureInfo, bytes), kResultSuccess);
  PictureInfo ansi = info;
  ASSERT_EQ(AskAboutMemory(module.getPictureInfoW, bytes), kResultSuccess);
  EXPECT_EQ(memcmp(&ansi, &info, sizeof info), 0);
  ASSERT_EQ(AskAboutFile(FixturePath("picture.gif")), kResultSuccess);
  EXPECT_EQ(memcmp(&ansi, &info, sizeof info), 0);
}

}  // namespace
