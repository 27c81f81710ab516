// Pictures made to harm: an SVG or MVG whose references would delete, read
// or write other files, run a script or fetch a URL, PostScript for an
// external program, and decompression bombs. Each gives a result code or a
// harmless picture, and nothing outside the output blocks changes.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>

#include "support/test_host.h"
#include "support/loopback_listener.h"
#include "support/png_file.h"
#include "support/process_memory.h"

namespace {

const char kSecret[] = "VELMORA-SECRET-7f3a91";

class HostileTest : public ModuleTest {
 protected:
  void SetUp() override {
    // The library's temporary files go where the test can see them.
    temporary = ScratchFolder() + "/temporary";
    std::filesystem::create_directories(temporary);
    for (const char* variable : {"TMPDIR", "TMP", "TEMP", "MAGICK_TEMPORARY_PATH"}) {
      SetEnvironment(variable, temporary);
    }
    ModuleTest::SetUp();
    folder = ScratchFolder();
    victim = folder + "/victim.png";
    WriteBytes(victim, ReadBytes(CorpusPath("pngsuite/png/basn2c08.png")));
    secret = folder + "/secret.txt";
    std::string text;
    for (int i = 0; i < 50; ++i) text += std::string(kSecret) + "\n";
    WriteText(secret, text);
  }
  void TearDown() override {
    ModuleTest::TearDown();
    EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "the library left a temporary file";
  }
  // Decodes from memory and from a file; a picture that comes back must not
  // carry the secret's bytes.
  void ExpectHarmless(const std::string& name, const std::string& content) {
    SCOPED_TRACE(name);
    std::string path = folder + "/" + name;
    WriteText(path, content);
    for (const Dib& dib : {DecodeMemory(module, std::vector<unsigned char>(content.begin(), content.end())),
                           DecodeFile(module, path)}) {
      if (dib.result != kResultSuccess) continue;
      for (const std::vector<unsigned char>* block : {&dib.header, &dib.pixels}) {
        EXPECT_EQ(std::search(block->begin(), block->end(), kSecret, kSecret + strlen(kSecret)), block->end());
      }
    }
    EXPECT_TRUE(std::filesystem::exists(victim)) << "the victim file was deleted";
    EXPECT_EQ(ReadBytes(victim), ReadBytes(CorpusPath("pngsuite/png/basn2c08.png")));
  }
  static std::string Svg(const std::string& reference) {
    return "<?xml version=\"1.0\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
           " width=\"64\" height=\"64\">\n"
           "<rect width=\"64\" height=\"64\" fill=\"white\"/>\n"
           "<image x=\"0\" y=\"0\" width=\"64\" height=\"64\" xlink:href=\"" + reference + "\"/>\n"
           "</svg>\n";
  }
  static std::string Mvg(const std::string& reference) {
    return "push graphic-context\nviewbox 0 0 64 64\nimage over 0,0 64,64 '" + reference +
           "'\npop graphic-context\n";
  }
  std::string temporary;
  std::string folder;
  std::string victim;
  std::string secret;
};

TEST_F(HostileTest, ReferencesToOtherFilesDoNothing) {
  std::string script = folder + "/script.msl";
  std::string written = folder + "/written.png";
  WriteText(script, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<image>\n<read filename=\"" + victim +
                        "\"/>\n<write filename=\"" + written + "\"/>\n</image>\n");
  std::string list = folder + "/list.txt";
  WriteText(list, victim + "\n");

  ExpectHarmless("ephemeral.svg", Svg("ephemeral:" + victim));
  ExpectHarmless("ephemeral.mvg", Mvg("ephemeral:" + victim));
  ExpectHarmless("text.svg", Svg("text:" + secret));
  ExpectHarmless("text.mvg", Mvg("text:" + secret));
  ExpectHarmless("msl.svg", Svg("msl:" + script));
  ExpectHarmless("msl.mvg", Mvg("msl:" + script));
  ExpectHarmless("indirect.svg", Svg("@" + list));
  ExpectHarmless("indirect.mvg", Mvg("@" + secret));
  EXPECT_FALSE(std::filesystem::exists(written)) << "the script wrote a file";
}

TEST_F(HostileTest, UrlsAreNeverFetched) {
  LoopbackListener listener;
  ASSERT_TRUE(listener.Listening());
  std::string address = "127.0.0.1:" + std::to_string(listener.Port());
  ExpectHarmless("http.svg", Svg("http://" + address + "/a.png"));
  ExpectHarmless("https.svg", Svg("https://" + address + "/b.png"));
  ExpectHarmless("url.svg", Svg("url:http://" + address + "/c.png"));
  ExpectHarmless("url.mvg", Mvg("url:http://" + address + "/d.png"));
  ExpectHarmless("ftp.svg", Svg("ftp://" + address + "/e.png"));
  EXPECT_FALSE(listener.ConnectionArrived());
}

TEST_F(HostileTest, PostScriptAndSvgAreRefused) {
  const std::string postScript =
      "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 64 64\nnewpath 0 0 moveto 64 64 lineto stroke\nshowpage\n";
  for (const std::string& content : {postScript, "%PDF-1.4\n" + std::string(3000, ' ') + "\n%%EOF\n",
                                      Svg("ephemeral:" + victim)}) {
    std::vector<unsigned char> bytes(content.begin(), content.end());
    EXPECT_EQ(DecodeMemory(module, bytes).result, kResultFileReadError);
    // Nor does the acceptance check claim what decoding refuses.
    bytes.resize(std::max<size_t>(bytes.size(), 2048), ' ');
    EXPECT_EQ(module.isSupported(nullptr, reinterpret_cast<UINT_PTR>(bytes.data())), 0);
  }
}

// --- decompression bombs ---

// A PNG of a few hundred bytes that declares 100000 x 100000 pixels.
std::vector<unsigned char> HugePng() { return PngFile(100000, 100000, 8, 2, std::vector<unsigned char>(256, 0)); }

// A GIF of 20000 frames of one pixel each.
std::vector<unsigned char> EndlessGif() {
  std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  for (int frame = 0; frame < 20000; ++frame) {
    gif.insert(gif.end(), {0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00});
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});
    gif.insert(gif.end(), {0x02, 0x02, 0x44, 0x01, 0x00});
  }
  gif.push_back(0x3B);
  return gif;
}

// A real JPEG whose frame header is made to declare 65500 x 65500 pixels.
std::vector<unsigned char> HugeJpeg() {
  std::vector<unsigned char> jpeg = ReadBytes(FixturePath("picture.jpg"));
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = 0xFF, jpeg[i + 6] = 0xDC, jpeg[i + 7] = 0xFF, jpeg[i + 8] = 0xDC;
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header in picture.jpg";
  return jpeg;
}

TEST_F(HostileTest, BombsFailWithAResultCodeAndLittleMemory) {
  struct Bomb {
    const char* name;
    std::vector<unsigned char> bytes;
  } bombs[] = {{"huge.png", HugePng()}, {"huge.jpg", HugeJpeg()}};
  for (const Bomb& bomb : bombs) {
    SCOPED_TRACE(bomb.name);
    std::string path = folder + "/" + bomb.name;
    WriteBytes(path, bomb.bytes);
    EXPECT_NE(DecodeMemory(module, bomb.bytes).result, kResultSuccess);
    EXPECT_NE(DecodeFile(module, path).result, kResultSuccess);
    // Its record is refused by the same limits, from the header.
    PictureInfo info;
    EXPECT_EQ(module.getPictureInfo(bomb.bytes.data(), static_cast<LONG_PTR>(bomb.bytes.size()), kInputMemory,
                                    &info),
              kResultFileReadError);
    EXPECT_EQ(module.getPictureInfo(path.c_str(), 0, kInputFile, &info), kResultFileReadError);
  }
  // Endless frames are no bomb: the library reads the first alone.
  std::vector<unsigned char> endless = EndlessGif();
  Dib first = DecodeMemory(module, endless);
  ASSERT_EQ(first.result, kResultSuccess);
  EXPECT_EQ(first.layout.width, 1);
  PictureInfo info;
  ASSERT_EQ(module.getPictureInfo(endless.data(), static_cast<LONG_PTR>(endless.size()), kInputMemory, &info),
            kResultSuccess);
  EXPECT_EQ(info.width, 1);
  EXPECT_EQ(info.height, 1);
  EXPECT_LT(PeakProcessMemory(), static_cast<uint64_t>(1) << 30);
}

}  // namespace
