// Whatever floating-point state a host leaves on its thread, every export
// that reaches the library answers as it does under the thread's own start
// state, and the host has its state back afterwards, its exception flags
// included. Delphi's run time unmasks the invalid-operation, divide and
// overflow exceptions (x87 control word 0x1332, MXCSR 0x1900 in 64-bit); a
// mingw program's main thread computes at the x87 unit's full precision.
#include <stdio.h>
#include <string.h>

#include "support/test_host.h"

#if defined(__i386__) || defined(__x86_64__)

namespace {

// What a host can leave set: the x87 control word and exception flags, and
// SSE's MXCSR (masks, flags, rounding).
struct CallerState {
  const char* what;
  uint16_t x87Control;
  uint16_t x87Flags;
  uint32_t mxcsr;
};

const uint16_t kX87FlagBits = 0x3F;

CallerState ReadState() {
  uint16_t control = 0, status = 0;
  uint32_t mxcsr = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control) : : "memory");
  __asm__ volatile("fnstsw %0" : "=m"(status) : : "memory");
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
  return {"", control, static_cast<uint16_t>(status & kX87FlagBits), mxcsr};
}

// Out of line, like the exports, so that no arithmetic moves across it.
__attribute__((noinline)) void SetState(const CallerState& state) {
  unsigned char environment[28];
  __asm__ volatile("fnstenv %0" : "=m"(environment) : : "memory");
  uint16_t status = 0;
  memcpy(&status, environment + 4, 2);
  // The flags asked for, and no summary or stack-fault bit.
  status = static_cast<uint16_t>((status & ~0xFF) | state.x87Flags);
  memcpy(environment, &state.x87Control, 2);
  memcpy(environment + 4, &status, 2);
  __asm__ volatile("fldenv %0" : : "m"(environment) : "memory");
  __asm__ volatile("ldmxcsr %0" : : "m"(state.mxcsr) : "memory");
}

bool SameState(const CallerState& a, const CallerState& b) {
  return a.x87Control == b.x87Control && a.x87Flags == b.x87Flags && a.mxcsr == b.mxcsr;
}

std::string Describe(const CallerState& state) {
  char text[64];
  snprintf(text, sizeof text, "x87 %04X flags %02X, MXCSR %08X", state.x87Control, state.x87Flags,
           static_cast<unsigned>(state.mxcsr));
  return text;
}

// Delphi's masks, and the same with flags the host raised before the call
// (a precision flag, whose exception stays masked) that must stay raised.
const CallerState kDelphiStates[] = {
    {"Delphi's masks", 0x1332, 0x00, 0x1900},
    {"Delphi's masks, a precision flag raised", 0x1332, 0x20, 0x1920},
};

// Precisions and roundings another host may leave, every exception masked.
const CallerState kPrecisionStates[] = {
    {"x87 at 53 bits, as Windows starts a thread", 0x027F, 0, 0x1F80},
    {"x87 at 64 bits, as a mingw main thread and Linux start", 0x037F, 0, 0x1F80},
    {"x87 at 24 bits", 0x007F, 0, 0x1F80},
    {"x87 rounding toward zero", 0x0E7F, 0, 0x1F80},
    {"x87 rounding down, SSE rounding toward zero", 0x067F, 0, 0x7F80},
    {"SSE rounding down, denormals flushed", 0x027F, 0, 0xBFC0},
};

// What one export answered, with the state it left the thread in.
struct Answer {
  int32_t supported = -1;
  ResultCode infoResult = kResultNotProvided;
  PictureInfo info = {};
  Dib memory;
  Dib file;
  CallerState after[4];
};

const char* const kExports[] = {"IsSupported", "GetPictureInfo", "GetPicture", "GetPictureW"};

class FloatingPointTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    start = ReadState();
  }
  void TearDown() override {
    SetState(start);
    ModuleTest::TearDown();
  }

  // IsSupported by buffer, GetPictureInfo and GetPicture by memory and
  // GetPictureW by file, each called under `state`; the test's own state is back before anything
  // else runs.
  Answer Ask(const std::string& path, const CallerState& state) {
    Answer answer;
    std::vector<unsigned char> bytes = ReadBytes(path);
    std::vector<unsigned char> header = HeaderBytes(bytes);
    std::basic_string<WCHAR> name = Wide(path);
    HLOCAL memoryHeader = nullptr, memoryBits = nullptr, fileHeader = nullptr, fileBits = nullptr;
    SetState(state);
    answer.supported = module.isSupported(nullptr, reinterpret_cast<UINT_PTR>(header.data()));
    answer.after[0] = ReadState();
    SetState(state);
    answer.infoResult = module.getPictureInfo(bytes.data(), static_cast<LONG_PTR>(bytes.size()), kInputMemory,
                                              &answer.info);
    answer.after[1] = ReadState();
    SetState(state);
    ResultCode memoryResult = module.getPicture(bytes.data(), static_cast<LONG_PTR>(bytes.size()), kInputMemory,
                                                &memoryHeader, &memoryBits, nullptr, 0);
    answer.after[2] = ReadState();
    SetState(state);
    ResultCode fileResult = module.getPictureW(name.c_str(), 0, kInputFile, &fileHeader, &fileBits, nullptr, 0);
    answer.after[3] = ReadState();
    SetState(start);
    answer.memory = TakeDib(memoryResult, memoryHeader, memoryBits);
    answer.file = TakeDib(fileResult, fileHeader, fileBits);
    return answer;
  }

  // The state as the thread holds it once set (the x87 unit reads some
  // reserved bits of its control word as 1).
  CallerState Held(const CallerState& state) {
    SetState(state);
    CallerState held = ReadState();
    SetState(start);
    return held;
  }

  // The answers under `state` are the expected ones, and each export left
  // the state as it found it.
  void ExpectTheSameAnswers(const std::string& path, const Answer& expected, const CallerState& state) {
    SCOPED_TRACE(std::string(state.what) + " (" + Describe(state) + ")");
    CallerState held = Held(state);
    Answer answer = Ask(path, state);
    EXPECT_EQ(answer.supported, expected.supported);
    EXPECT_EQ(answer.infoResult, expected.infoResult);
    EXPECT_EQ(answer.info.width, expected.info.width);
    EXPECT_EQ(answer.info.height, expected.info.height);
    EXPECT_EQ(answer.info.xDensity, expected.info.xDensity);
    EXPECT_EQ(answer.info.yDensity, expected.info.yDensity);
    EXPECT_EQ(answer.info.bitDepth, expected.info.bitDepth);
    EXPECT_EQ(answer.memory.result, expected.memory.result);
    EXPECT_EQ(answer.memory.header, expected.memory.header);
    EXPECT_EQ(answer.memory.pixels, expected.memory.pixels);
    EXPECT_EQ(answer.file.result, expected.file.result);
    EXPECT_EQ(answer.file.pixels, expected.file.pixels);
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(SameState(answer.after[i], held)) << kExports[i] << " left " << Describe(answer.after[i]);
    }
  }

  CallerState start;
};

// Damaged pictures of float samples: each decodes, or fails with a code,
// under the defaults; under Delphi's masks the library's conversion of their
// NaN and infinities to pixels raised the exceptions that Delphi unmasks.
const char* const kFloatPictures[] = {
    "colour-little-endian.pfm", "colour-big-endian.pfm", "grey-big-endian.pfm",
    "grey-little-endian.pfm",   "grey-all-nan.pfm",      "scale-nan.pfm",
    "scale-past-float.pfm",     "truncated.pfm",         "infinities.fits",
    "one-nan.fits",             "grey-float.tif",        "colour-float.tif",
};

TEST_F(FloatingPointTest, DelphiMasksGiveTheAnswersOfTheDefaults) {
  for (const char* name : kFloatPictures) {
    SCOPED_TRACE(name);
    std::string path = FixturePath(std::string("floating-point/") + name);
    CallerState atStart = start;
    atStart.what = "the thread's start state";
    Answer expected = Ask(path, atStart);
    // What the library raised inside stays inside.
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(SameState(expected.after[i], start)) << kExports[i] << " left " << Describe(expected.after[i]);
    }
    for (const CallerState& state : kDelphiStates) ExpectTheSameAnswers(path, expected, state);
  }
}

// The same DIB, density included, whatever precision or rounding the caller
// left: a PSD with alpha, and PNGs whose pHYs the DIB carries unchanged (the
// 32-bit build's computation at 64 bits made 11811 pixels a metre 11810).
TEST_F(FloatingPointTest, PrecisionAndRoundingLeaveTheDibAlone) {
  const struct {
    const char* name;
    int32_t pixelsPerMetre;  // 0: the picture's own density is not checked
  } pictures[] = {{"alpha.psd", 0}, {"density-11811.png", 11811}, {"density-9449.png", 9449}, {"density-1037.png", 1037}};
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.name);
    std::string path = FixturePath(std::string("floating-point/") + picture.name);
    Answer expected = Ask(path, kPrecisionStates[0]);
    ASSERT_EQ(expected.memory.result, kResultSuccess);
    if (picture.pixelsPerMetre != 0) {
      ASSERT_GE(expected.memory.header.size(), 32u);
      int32_t x = 0, y = 0;
      memcpy(&x, expected.memory.header.data() + 24, 4);
      memcpy(&y, expected.memory.header.data() + 28, 4);
      EXPECT_EQ(x, picture.pixelsPerMetre);
      EXPECT_EQ(y, picture.pixelsPerMetre);
    }
    for (const CallerState& state : kPrecisionStates) ExpectTheSameAnswers(path, expected, state);
  }
}

// The host's progress function is the host's code: it runs under the state
// the host left, not the library's, and a decode still gives that state back.
CallerState seenByProgress[2];
int progressReports = 0;

int32_t WINAPI RecordProgressState(int32_t, int32_t, LONG_PTR) {
  if (progressReports < 2) seenByProgress[progressReports] = ReadState();
  ++progressReports;
  return 0;
}

TEST_F(FloatingPointTest, ProgressRunsUnderTheHostsState) {
  std::vector<unsigned char> bytes = ReadBytes(FixturePath("floating-point/density-1037.png"));
  for (const CallerState& state : kDelphiStates) {
    SCOPED_TRACE(state.what);
    CallerState held = Held(state);
    progressReports = 0;
    HLOCAL header = nullptr, bits = nullptr;
    SetState(state);
    ResultCode result = module.getPicture(bytes.data(), static_cast<LONG_PTR>(bytes.size()), kInputMemory,
                                          &header, &bits, RecordProgressState, 0);
    CallerState after = ReadState();
    SetState(start);
    TakeDib(result, header, bits);
    ASSERT_EQ(progressReports, 2);
    for (const CallerState& seen : seenByProgress) {
      EXPECT_TRUE(SameState(seen, held)) << "the progress function saw " << Describe(seen);
    }
    EXPECT_TRUE(SameState(after, held)) << "GetPicture left " << Describe(after);
  }
}

}  // namespace

#endif
