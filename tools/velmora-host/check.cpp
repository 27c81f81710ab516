// velmora-host check MODULE [PICTURE...]: the host interface, check by check,
// one line each with its outcome and reason. Exit 0 only when none fails.
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <type_traits>

#include "velmora-host/commands.h"
#include "velmora-host/test_pictures.h"
#include "velmora-host/tool_support.h"

namespace {

enum Outcome { kPass, kFail, kSkip };

struct Battery {
  bool json = false;
  Json checks = Json::array();
  int counts[3] = {0, 0, 0};
};

const char* OutcomeName(Outcome outcome) { return outcome == kPass ? "pass" : outcome == kFail ? "fail" : "skip"; }

void Record(Battery* battery, const std::string& subject, const std::string& name, Outcome outcome,
            const std::string& detail) {
  battery->counts[outcome]++;
  battery->checks.push_back(
      {{"subject", subject}, {"check", name}, {"status", OutcomeName(outcome)}, {"detail", detail}});
  if (battery->json) return;
  std::string line = std::string(outcome == kFail ? "FAIL" : OutcomeName(outcome)) + "  ";
  if (!subject.empty()) line += subject + ": ";
  line += name;
  if (!detail.empty()) line += ": " + detail;
  printf("%s\n", line.c_str());
  // Should the plug-in crash, the output shows how far the battery got.
  fflush(stdout);
}

void Expect(Battery* battery, const std::string& subject, const std::string& name, bool passed,
            const std::string& detail) {
  Record(battery, subject, name, passed ? kPass : kFail, detail);
}

std::string Hex(uint64_t value) {
  const char* digits = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), digits[value & 15]);
    value >>= 4;
  } while (value != 0);
  return "0x" + text;
}

uint32_t Read16(const std::vector<unsigned char>& bytes, size_t at) { return bytes[at] | (bytes[at + 1] << 8); }
uint32_t Read32(const std::vector<unsigned char>& bytes, size_t at) {
  return Read16(bytes, at) | (Read16(bytes, at + 2) << 16);
}

// ---- the information query ----

struct InfoAnswer {
  int32_t result = 0;
  std::u16string text;  // the units before the first terminator within the length given
  bool terminated = false;
  bool guardsIntact = true;  // nothing written past the length given
  bool untouched = true;     // nothing written at all
};

const int32_t kGuardUnits = 16;
const int32_t kRoomyLength = 1024;

// The buffer and the guard units after it start out as 0xA5 in every byte.
template <typename Unit, typename Function>
InfoAnswer CallInfo(Function function, int32_t index, int32_t length) {
  const Unit guard = static_cast<Unit>(sizeof(Unit) == 1 ? 0xA5 : 0xA5A5);
  std::vector<Unit> buffer(static_cast<size_t>(length + kGuardUnits), guard);
  InfoAnswer answer;
  answer.result = function(index, buffer.data(), length);
  for (size_t i = 0; i < buffer.size(); ++i) {
    if (buffer[i] == guard) continue;
    answer.untouched = false;
    if (i >= static_cast<size_t>(length)) answer.guardsIntact = false;
  }
  for (int32_t i = 0; i < length && !answer.terminated; ++i) {
    if (buffer[i] == 0) {
      answer.terminated = true;
    } else {
      answer.text.push_back(static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(buffer[i])));
    }
  }
  return answer;
}

InfoAnswer AskInfo(const PluginModule& module, bool wide, int32_t index, int32_t length) {
  return wide ? CallInfo<WCHAR>(module.getPluginInfoW, index, length)
              : CallInfo<char>(module.getPluginInfo, index, length);
}

std::string Utf8Of(const std::u16string& units, bool wide) {
  if (wide) {
    std::basic_string<WCHAR> text(units.begin(), units.end());
    return Utf8FromUtf16(text.data(), text.size());
  }
  return Utf8FromAnsi(std::string(units.begin(), units.end()));
}

std::vector<std::u16string> InfoSlots(const PluginModule& module, bool wide) {
  std::vector<std::u16string> slots;
  for (int32_t index = 0; index < kMaxInfoSlots; ++index) {
    InfoAnswer answer = AskInfo(module, wide, index, kRoomyLength);
    if (answer.result <= 0 || answer.text.empty()) break;
    slots.push_back(answer.text);
  }
  return slots;
}

// The lengths worth trying for a text of n units: none, the smallest, the
// exact fit without and with the terminator.
std::vector<int32_t> TrialLengths(size_t n) {
  std::vector<int32_t> lengths = {0, 1, 2};
  for (int32_t length : {static_cast<int32_t>(n), static_cast<int32_t>(n + 1)}) {
    if (length > 2) lengths.push_back(length);
  }
  return lengths;
}

void CheckInfo(Battery* battery, const PluginModule& module, bool wide, std::vector<std::u16string>* slots) {
  const std::string function = wide ? "GetPluginInfoW" : "GetPluginInfo";
  const std::string units = wide ? " units" : " bytes";
  if ((wide ? reinterpret_cast<void*>(module.getPluginInfoW) : reinterpret_cast<void*>(module.getPluginInfo)) ==
      nullptr) {
    Record(battery, "", function, kSkip, "the module has no " + function);
    return;
  }
  *slots = InfoSlots(module, wide);
  const std::vector<std::u16string>& texts = *slots;
  Expect(battery, "", function + " slot 0 is \"00IN\"", !texts.empty() && texts[0] == u"00IN",
         texts.empty() ? "no answer" : "\"" + Utf8Of(texts[0], wide) + "\"");
  if (texts.empty()) return;
  size_t pairs = texts.size() >= 2 ? (texts.size() - 2) / 2 : 0;
  Expect(battery, "", function + " answers version, name and extension/format pairs up to an empty slot",
         texts.size() >= 4 && texts.size() % 2 == 0 && texts.size() < static_cast<size_t>(kMaxInfoSlots),
         std::to_string(texts.size()) + " slots, " + std::to_string(pairs) + " format(s)");

  std::string fault;
  for (size_t i = 0; i < texts.size() && fault.empty(); ++i) {
    int32_t index = static_cast<int32_t>(i);
    InfoAnswer roomy = AskInfo(module, wide, index, kRoomyLength);
    InfoAnswer fit = AskInfo(module, wide, index, static_cast<int32_t>(texts[i].size() + 1));
    if (!roomy.terminated || roomy.result != static_cast<int32_t>(roomy.text.size())) {
      fault = "slot " + std::to_string(i) + " answers " + std::to_string(roomy.result) + " for " +
              std::to_string(roomy.text.size()) + units;
    } else if (!fit.terminated || fit.text != texts[i] || fit.result != static_cast<int32_t>(texts[i].size())) {
      fault = "slot " + std::to_string(i) + " in a buffer of exactly its text and terminator answers " +
              std::to_string(fit.result) + " and \"" + Utf8Of(fit.text, wide) + "\"";
    }
  }
  Expect(battery, "", function + " lengths exclude the terminator", fault.empty(),
         fault.empty() ? "slots 0 to " + std::to_string(texts.size() - 1) + ", also in a buffer that just fits"
                       : fault);

  // The empty slot after the last one is tried too.
  fault.clear();
  for (size_t i = 0; i <= texts.size() && fault.empty(); ++i) {
    for (int32_t length : TrialLengths(i < texts.size() ? texts[i].size() : 0)) {
      InfoAnswer answer = AskInfo(module, wide, static_cast<int32_t>(i), length);
      if (!answer.guardsIntact || (length == 0 && !answer.untouched)) {
        fault = "slot " + std::to_string(i) + " with a length of " + std::to_string(length) +
                " writes past that length";
        break;
      }
    }
  }
  Expect(battery, "", function + " writes nothing past the length given", fault.empty(),
         fault.empty() ? "guard" + units + " intact for lengths 0, 1, 2, n and n+1" : fault);

  fault.clear();
  for (size_t i = 0; i < texts.size() && fault.empty(); ++i) {
    for (int32_t length : TrialLengths(texts[i].size())) {
      if (length == 0 || length > static_cast<int32_t>(texts[i].size())) continue;
      InfoAnswer answer = AskInfo(module, wide, static_cast<int32_t>(i), length);
      if (!answer.terminated || answer.result != static_cast<int32_t>(answer.text.size()) ||
          texts[i].compare(0, answer.text.size(), answer.text) != 0) {
        fault = "slot " + std::to_string(i) + " in " + std::to_string(length) + units + " answers " +
                std::to_string(answer.result) + " and \"" + Utf8Of(answer.text, wide) + "\"" +
                (answer.terminated ? "" : " without a terminator");
        break;
      }
    }
  }
  Expect(battery, "", function + " cuts a text that does not fit and terminates it", fault.empty(),
         fault.empty() ? "a terminated beginning of the text, its length answered" : fault);

  fault.clear();
  for (int32_t index : {-1, static_cast<int32_t>(texts.size())}) {
    InfoAnswer answer = AskInfo(module, wide, index, kGuardUnits);
    if (answer.result != 0 || !answer.guardsIntact || (!answer.untouched && !answer.text.empty())) {
      fault = "slot " + std::to_string(index) + " answers " + std::to_string(answer.result) + " and \"" +
              Utf8Of(answer.text, wide) + "\"";
    }
  }
  Expect(battery, "", function + " answers 0 for slots out of range", fault.empty(),
         fault.empty() ? "slots -1 and " + std::to_string(texts.size()) : fault);
}

void CheckInfoAgreement(Battery* battery, const std::vector<std::u16string>& ansi,
                        const std::vector<std::u16string>& wide) {
  std::string fault;
  for (size_t i = 0; i < std::max(ansi.size(), wide.size()) && fault.empty(); ++i) {
    std::string a = i < ansi.size() ? Utf8Of(ansi[i], false) : "";
    std::string w = i < wide.size() ? Utf8Of(wide[i], true) : "";
    if (a != w) fault = "slot " + std::to_string(i) + ": \"" + a + "\" and \"" + w + "\"";
  }
  Expect(battery, "", "GetPluginInfoW and GetPluginInfo agree", fault.empty(),
         fault.empty() ? std::to_string(ansi.size()) + " slots" : fault);
}

// ---- the acceptance check ----

void CheckProbe(Battery* battery, const PluginModule& module, const std::string& subject, const std::string& path,
                const std::vector<unsigned char>& bytes, int32_t expected) {
  if (module.isSupported == nullptr && module.isSupportedW == nullptr) {
    Record(battery, subject, "IsSupported", kSkip, "the module has no IsSupported");
    return;
  }
  std::vector<unsigned char> header = HeaderBytes(bytes);
  std::string ansiName = AnsiFromUtf8(path);
  std::basic_string<WCHAR> wideName = Utf16FromUtf8(path);
  std::vector<int32_t> answers;
  std::string detail, error;
  bool modified = false;
  for (bool wide : {false, true}) {
    if ((wide ? reinterpret_cast<void*>(module.isSupportedW) : reinterpret_cast<void*>(module.isSupported)) ==
        nullptr) {
      continue;
    }
    auto ask = [&](UINT_PTR source) {
      return wide ? module.isSupportedW(wideName.c_str(), source) : module.isSupported(ansiName.c_str(), source);
    };
    std::vector<unsigned char> buffer = header;
    int32_t byBuffer = ask(reinterpret_cast<UINT_PTR>(buffer.data()));
    if (buffer != header) modified = true;
    UINT_PTR handle = OpenProbeHandle(path, &error);
    if (handle == 0) break;
    int32_t byHandle = ask(handle);
    CloseProbeHandle(handle);
    answers.insert(answers.end(), {byBuffer, byHandle});
    if (!detail.empty()) detail += "; ";
    detail += std::string(wide ? "IsSupportedW" : "IsSupported") + " " + std::to_string(byBuffer) +
              " by buffer, " + std::to_string(byHandle) + " by handle";
  }
  if (!error.empty()) {
    Record(battery, subject, "IsSupported by handle", kFail, error);
    return;
  }
  bool agree = std::all_of(answers.begin(), answers.end(), [&](int32_t a) { return a == answers[0]; });
  Expect(battery, subject, "IsSupported by buffer and by handle agree", agree, detail);
  bool asExpected = std::all_of(answers.begin(), answers.end(), [&](int32_t a) { return a == expected; });
  Expect(battery, subject, expected == 1 ? "IsSupported accepts it" : "IsSupported refuses it", asExpected,
         asExpected ? "every answer " + std::to_string(expected) : detail);
  Expect(battery, subject, "IsSupported leaves the buffer unchanged", !modified,
         modified ? "the 2048 bytes differ after the call" : "2048 bytes compared");
}

// ---- decoding ----

const char* const kSamePicture = "the same size, depth, colours and pixel bits (row padding not compared)";

struct ProgressCall {
  int32_t done;
  int32_t total;
  LONG_PTR userData;
};
std::vector<ProgressCall> progressCalls;

int32_t WINAPI RecordProgress(int32_t done, int32_t total, LONG_PTR userData) {
  progressCalls.push_back({done, total, userData});
  return 0;  // go on
}

// High bits set over the full width, so that a plug-in that keeps it in
// fewer bits or sign-extends half of it shows.
const LONG_PTR kUserData = static_cast<LONG_PTR>(sizeof(LONG_PTR) == 8 ? UINT64_C(0xF0E1D2C3B4A59687)
                                                                       : UINT64_C(0xF0E1D2C3));

std::string BlockDescription(const BlockSize& size) {
  return std::string(size.source) + " " + std::to_string(size.bytes);
}

// Empty when the header block is exactly the BITMAPINFO and its colour
// table or masks; otherwise why not.
std::string HeaderFault(const Dib& decoded, std::string* detail) {
  const std::vector<unsigned char>& h = decoded.header;
  if (h.size() < 40) return "the block holds " + std::to_string(h.size()) + " bytes, less than a BITMAPINFOHEADER";
  uint32_t infoSize = Read32(h, 0);
  uint32_t planes = Read16(h, 12);
  uint32_t bitCount = Read16(h, 14);
  uint32_t compression = Read32(h, 16);
  uint32_t coloursUsed = Read32(h, 32);
  if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124) {
    return "biSize " + std::to_string(infoSize) + " is no header size viewers know";
  }
  if (planes != 1) return "biPlanes " + std::to_string(planes);
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
    return "biBitCount " + std::to_string(bitCount);
  }
  if (bitCount <= 8 && coloursUsed > (1u << bitCount)) {
    return "biClrUsed " + std::to_string(coloursUsed) + " for " + std::to_string(bitCount) + " bits";
  }
  bool masks = compression == 3 || compression == 6;
  if ((masks && bitCount != 16 && bitCount != 32) || (compression == 1 && bitCount != 8) ||
      (compression == 2 && bitCount != 4) || compression == 4 || compression == 5 || compression > 6) {
    return "biCompression " + std::to_string(compression) + " with " + std::to_string(bitCount) + " bits";
  }
  size_t described = decoded.layout.headerSize;
  size_t colours = bitCount <= 8 ? (coloursUsed != 0 ? coloursUsed : (1u << bitCount)) : 0;
  *detail = std::to_string(infoSize) + "-byte header" +
            (colours != 0 ? " + " + std::to_string(colours) + " colours" : "") +
            (described > infoSize + 4 * colours ? " + masks" : "") + " = " + std::to_string(described) + " bytes";
  if (!decoded.headerBlockKnown) return h.size() < described ? "the block is shorter than its header says" : "";
  *detail += ", " + BlockDescription(decoded.headerBlock);
  const BlockSize& block = decoded.headerBlock;
  if (block.exact && block.bytes != described) {
    // A host that takes the block's size as the offset of the pixels.
    return BlockDescription(block) + " but the header describes " + std::to_string(described) +
           " bytes: a BMP built from the block's size misplaces its pixels";
  }
  if (block.bytes < described) {
    return BlockDescription(block) + ", less than the " + std::to_string(described) + " bytes the header describes";
  }
  return "";
}

std::string PixelFault(const Dib& decoded, std::string* detail) {
  const DibLayout& layout = decoded.layout;
  uint64_t needed = layout.pixelSize;
  *detail = "biSizeImage " + std::to_string(layout.sizeImage) + ", " + std::to_string(layout.rows) + " rows of " +
            std::to_string(layout.stride) + " bytes";
  if (decoded.pixelBlockKnown) *detail += ", " + BlockDescription(decoded.pixelBlock);
  if (layout.uncompressed && layout.sizeImage != 0 && layout.sizeImage != needed) {
    return "biSizeImage " + std::to_string(layout.sizeImage) + " but the rows take " + std::to_string(needed) +
           " bytes";
  }
  if (!layout.uncompressed && layout.sizeImage == 0) return "compressed pixels without biSizeImage";
  if (layout.sizeImage == 0 && layout.compression != kBiRgb) {
    return "biSizeImage 0 with biCompression " + std::to_string(layout.compression);
  }
  if (decoded.pixelBlockKnown && decoded.pixelBlock.bytes < needed) {
    return BlockDescription(decoded.pixelBlock) + ", less than the " + std::to_string(needed) + " bytes of pixels";
  }
  if (decoded.pixels.size() < needed) return "the pixel block is shorter than the rows";
  return "";
}

void CheckDib(Battery* battery, const std::string& subject, const Dib& decoded) {
  std::string detail;
  std::string fault = HeaderFault(decoded, &detail);
  Expect(battery, subject, "the header block is the BITMAPINFO and its colour table or masks", fault.empty(),
         fault.empty() ? detail : fault);
  if (decoded.header.size() < 40) return;
  detail.clear();
  fault = PixelFault(decoded, &detail);
  Expect(battery, subject, "biSizeImage and the pixel block agree", fault.empty(), fault.empty() ? detail : fault);
}

void CheckProgress(Battery* battery, const std::string& subject, const std::vector<ProgressCall>& calls) {
  const std::string name = "the progress callback gets userData back unchanged";
  if (calls.empty()) {
    Record(battery, subject, name, kSkip, "the plug-in never called it");
    return;
  }
  std::string fault;
  for (const ProgressCall& call : calls) {
    if (call.userData != kUserData) {
      fault = "passed " + Hex(static_cast<UINT_PTR>(kUserData)) + ", got " + Hex(static_cast<UINT_PTR>(call.userData));
    }
  }
  Expect(battery, subject, name, fault.empty(),
         fault.empty() ? std::to_string(calls.size()) + " calls over file and memory input, each with " +
                            Hex(static_cast<UINT_PTR>(kUserData))
                      : fault);
}

// A result code, and for a success a DIB that a host can read.
bool Survived(const Dib& decoded) {
  return IsResultCode(decoded.result) && (decoded.result != kResultSuccess || decoded.readable);
}

std::string Outcomes(const Dib& byFile, const Dib& byMemory) {
  return DescribeResult(byFile.result) + " by file, " + DescribeResult(byMemory.result) + " by memory";
}

void CheckDecode(Battery* battery, const PluginModule& module, const std::string& subject, const std::string& path,
                 const std::vector<unsigned char>& bytes, const std::string& folder) {
  if (module.getPicture == nullptr) {
    Record(battery, subject, "GetPicture", kSkip, "the module has no GetPicture");
    return;
  }
  progressCalls.clear();
  const char* fileExport = nullptr;
  Dib byFile = DecodeFileByName(module, path, &fileExport, RecordProgress, kUserData);
  bool byWideName = std::string(fileExport) == "GetPictureW";
  bool decoded = byFile.result == kResultSuccess && byFile.readable;
  Expect(battery, subject, std::string(fileExport) + " decodes the file", decoded,
         byFile.result != kResultSuccess ? DescribeResult(byFile.result)
         : decoded                      ? DescribeDib(byFile)
                                        : "the header block is no BITMAPINFO a host can read");
  std::vector<unsigned char> input = bytes;
  Dib byMemory = DecodeMemory(module, input, RecordProgress, kUserData);
  auto changed = std::mismatch(input.begin(), input.end(), bytes.begin()).first;
  Expect(battery, subject, "GetPicture leaves the memory input unchanged", input == bytes,
         input == bytes ? std::to_string(bytes.size()) + " bytes compared"
                        : "changed from byte " + std::to_string(changed - input.begin()));
  if (decoded) {
    std::string difference;
    bool same = SamePicture(byFile, byMemory, &difference);
    Expect(battery, subject, "memory input gives the same DIB", same, same ? kSamePicture : difference);
    if (module.getPictureW != nullptr && !byWideName) {
      Dib byWide = DecodeFileW(module, Utf16FromUtf8(path));
      same = SamePicture(byFile, byWide, &difference);
      Expect(battery, subject, "GetPictureW gives the same DIB", same, same ? kSamePicture : difference);
    }
    CheckDib(battery, subject, byFile);
  }
  CheckProgress(battery, subject, progressCalls);

  std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
  std::string cutPath = folder + "/truncated." + BaseName(path);
  std::string error;
  if (!WriteWholeFile(cutPath, cut, &error)) {
    Record(battery, subject, "a truncated copy", kFail, error);
    return;
  }
  Dib cutByFile = DecodeFileByName(module, cutPath, &fileExport);
  Dib cutByMemory = DecodeMemory(module, cut);
  Expect(battery, subject, "a copy cut to " + std::to_string(cut.size()) + " bytes gives a result code",
         Survived(cutByFile) && Survived(cutByMemory), Outcomes(cutByFile, cutByMemory));
}

void CheckInputKinds(Battery* battery, const PluginModule& module, const std::vector<unsigned char>& picture) {
  struct Export {
    const char* name;
    GetPictureFunction function;
  };
  const Export exports[] = {{"GetPicture", module.getPicture},
                            {"GetPictureW", module.getPictureW},
                            {"GetPreview", module.getPreview},
                            {"GetPreviewW", module.getPreviewW}};
  std::string tried, fault;
  for (const Export& entry : exports) {
    if (entry.function == nullptr) continue;
    tried += std::string(tried.empty() ? "" : ", ") + entry.name;
    for (uint32_t kind = 2; kind <= 7; ++kind) {
      // The source is readable memory whatever the plug-in takes it for.
      Dib decoded = CallGetPicture(entry.function, picture.data(), static_cast<LONG_PTR>(picture.size()), kind);
      if (decoded.result != kResultNotProvided && fault.empty()) {
        fault = std::string(entry.name) + " with flags " + std::to_string(kind) + " gives " +
                DescribeResult(decoded.result);
      }
    }
  }
  if (tried.empty()) {
    Record(battery, "", "input kinds 2 to 7", kSkip, "the module has no picture exports");
    return;
  }
  Expect(battery, "", "input kinds 2 to 7 give -1", fault.empty(), fault.empty() ? tried : fault);
}

void CheckEmptyFile(Battery* battery, const PluginModule& module, const std::string& folder) {
  const std::string subject = "zero-byte file";
  std::string path = folder + "/empty.bmp";
  std::string error;
  if (!WriteWholeFile(path, {}, &error)) {
    Record(battery, subject, "making it", kFail, error);
    return;
  }
  CheckProbe(battery, module, subject, path, {}, 0);
  if (module.getPicture == nullptr) return;
  Dib byFile = DecodeFile(module, AnsiFromUtf8(path));
  Dib byMemory = DecodeMemory(module, {});
  bool failed = IsResultCode(byFile.result) && byFile.result != kResultSuccess && IsResultCode(byMemory.result) &&
                byMemory.result != kResultSuccess;
  Expect(battery, subject, "GetPicture gives an error code", failed, Outcomes(byFile, byMemory));
}

void CheckExports(Battery* battery, const PluginModule& module) {
  std::string missing;
  for (const ExportEntry& entry : ExportsOf(module)) {
    if (!entry.present) missing += std::string(missing.empty() ? "" : ", ") + entry.name;
  }
  bool essential = module.getPluginInfo != nullptr && module.isSupported != nullptr && module.getPicture != nullptr;
  Expect(battery, "", "GetPluginInfo, IsSupported and GetPicture are exported", essential,
         missing.empty() ? "all ten exports" : "missing: " + missing);
}

// A folder of its own under the system's temporary folder.
bool MakeScratchFolder(std::string* folder, std::string* error) {
  std::error_code failure;
  std::filesystem::path base = std::filesystem::temp_directory_path(failure);
  std::random_device random;
  for (int attempt = 0; !failure && attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("velmora-check-" + Hex(random()).substr(2));
    if (std::filesystem::create_directory(candidate, failure)) {
      *folder = candidate.u8string();
      return true;
    }
  }
  *error = "cannot make a temporary folder: " + (failure ? failure.message() : "every name is taken");
  return false;
}

struct Subject {
  std::string name;
  std::string path;
  std::vector<unsigned char> bytes;
};

}  // namespace

int RunCheck(const std::string& modulePath, const std::vector<std::string>& pictures, bool json) {
  PluginModule module;
  if (!LoadModuleWith(modulePath, &module, "GetPluginInfo")) return kExitFailure;
  std::string folder, error;
  if (!MakeScratchFolder(&folder, &error)) {
    Complain(error);
    UnloadPluginModule(&module);
    return kExitFailure;
  }
  Battery battery;
  battery.json = json;

  std::vector<Subject> subjects;
  if (pictures.empty()) {
    for (const TestPicture& picture : TestPictures()) {
      std::string path = folder + "/" + picture.name;
      if (!WriteWholeFile(path, picture.bytes, &error)) Record(&battery, picture.name, "making it", kFail, error);
      subjects.push_back({picture.name, path, picture.bytes});
    }
  } else {
    for (const std::string& path : pictures) {
      Subject subject{path, path, {}};
      if (!ReadWholeFile(path, &subject.bytes, &error)) {
        Record(&battery, path, "reading it", kFail, error);
        continue;
      }
      subjects.push_back(subject);
    }
  }

  CheckExports(&battery, module);
  std::vector<std::u16string> ansi, wide;
  CheckInfo(&battery, module, false, &ansi);
  CheckInfo(&battery, module, true, &wide);
  if (module.getPluginInfo != nullptr && module.getPluginInfoW != nullptr) CheckInfoAgreement(&battery, ansi, wide);
  for (const Subject& subject : subjects) {
    CheckProbe(&battery, module, subject.name, subject.path, subject.bytes, 1);
    CheckDecode(&battery, module, subject.name, subject.path, subject.bytes, folder);
  }
  if (!subjects.empty()) CheckInputKinds(&battery, module, subjects[0].bytes);
  CheckEmptyFile(&battery, module, folder);
  UnloadPluginModule(&module);

  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::u8path(folder), ignored);
  int passed = battery.counts[kPass], failed = battery.counts[kFail], skipped = battery.counts[kSkip];
  if (json) {
    PrintJson({{"module", modulePath},
               {"checks", battery.checks},
               {"passed", passed},
               {"failed", failed},
               {"skipped", skipped},
               {"ok", failed == 0}});
  } else {
    printf("%d checks: %d passed, %d failed, %d skipped\n", passed + failed + skipped, passed, failed, skipped);
  }
  return failed == 0 ? kExitSuccess : kExitFailure;
}
