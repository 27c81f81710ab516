// One group of `velmora-host check`'s checks, run in a process of its own so
// that a plug-in that crashes takes only this process with it. Each check
// and each call into the plug-in leaves a line of JSON in the report file
// (see check.cpp for what the lines mean).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <type_traits>

#include "velmora-host/commands.h"
#include "velmora-host/test_pictures.h"
#include "velmora-host/tool_support.h"

namespace {

// Runs one named group of checks against a loaded plug-in and leaves the outcomes as lines in a
// report that the runner reads back. RunCheckGroup opens the report, loads the module, reads the
// picture if one is named, and picks the check functions by group. A check function announces a
// check with Begin before it calls the plug-in, then closes it with Expect or Record. Helpers that
// judge an answer return a fault text, and an empty one means a pass. For a picture, the DIB
// decoded from the file is the reference for memory input, the wide export, the information record
// and the preview.
enum Outcome { kPass, kFail, kSkip };

// Carries the open report to the check functions. RunCheckGroup opens and closes the file and also
// hands it to ReportCrashesTo, so it must stay open until the module is unloaded.
struct Battery {
  FILE* report = nullptr;
};

// The runner counts "pass" and "skip" by these exact words and takes any other status for a
// failure, so a changed word here would turn passes into failures.
const char* OutcomeName(Outcome outcome) { return outcome == kPass ? "pass" : outcome == kFail ? "fail" : "skip"; }

// On disk before the next call into the plug-in, which may never return.
void WriteLine(Battery* battery, const Json& line) {
  // An indent of -1 keeps the object on one line, and line breaks inside strings are escaped, so
  // the "\n" added here is the one the runner splits at. Texts from the plug-in may hold invalid
  // UTF-8; the replace handler substitutes it where dump would otherwise throw.
  std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  fwrite(text.data(), 1, text.size(), battery->report);
  // Moves the line out of the C library's buffer to the system, which keeps it when this process
  // dies. Without it a crash would lose the very line that says which check was under way.
  fflush(battery->report);
}

// Names the check that the calls which follow belong to: should one of them
// crash, that check is the one that failed.
void Begin(Battery* battery, const std::string& subject, const std::string& name) {
  // The runner remembers the last check begun until a line with a status arrives, whatever check
  // that line names. Calls into the plug-in that come after a Record or Expect therefore need a
  // Begin of their own, or a crash in them is reported as one outside any call.
  WriteLine(battery, {{"begin", {{"subject", subject}, {"check", name}}}});
}

void Record(Battery* battery, const std::string& subject, const std::string& name, Outcome outcome,
            const std::string& detail) {
  WriteLine(battery, {{"subject", subject}, {"check", name}, {"status", OutcomeName(outcome)}, {"detail", detail}});
}

// Gives a pass or a failure; a skip has to go through Record. The detail is written for a pass
// too, so callers choose between the fault and a description of what was compared.
void Expect(Battery* battery, const std::string& subject, const std::string& name, bool passed,
            const std::string& detail) {
  Record(battery, subject, name, passed ? kPass : kFail, detail);
}

// Little-endian, as DIB headers are stored. There is no bounds check: the caller must know that
// bytes[at + 1] exists, or bytes[at + 3] for Read32. The bytes 28 00 00 00 read as 40.
uint32_t Read16(const std::vector<unsigned char>& bytes, size_t at) { return bytes[at] | (bytes[at + 1] << 8); }
uint32_t Read32(const std::vector<unsigned char>& bytes, size_t at) {
  return Read16(bytes, at) | (Read16(bytes, at + 2) << 16);
}

// ---- the information query ----

struct InfoAnswer {
  int32_t result = 0;
  // Without a terminator this holds all the units of the length given, including any that still
  // have the fill value.
  std::u16string text;  // the units before the first terminator within the length given
  // Stays false for a length of 0, since there is no unit in which a terminator could be found.
  bool terminated = false;
  bool guardsIntact = true;  // nothing written past the length given
  bool untouched = true;     // nothing written at all
};

const int32_t kGuardUnits = 16;
// The length used to read a slot's reference text. A text of up to 1023 units fits in it with its
// terminator.
const int32_t kRoomyLength = 1024;

// The buffer and the guard units after it start out as 0xA5 in every byte.
template <typename Unit, typename Function>
InfoAnswer CallInfo(Function function, int32_t index, int32_t length) {
  // Both the fill and the comparison below use this value converted to Unit, so they match even
  // where char is signed and 0xA5 turns negative.
  const Unit guard = static_cast<Unit>(sizeof(Unit) == 1 ? 0xA5 : 0xA5A5);
  // The plug-in is told of `length` units while the buffer really has 16 more, so a moderate
  // overrun lands in memory owned here and can be seen. For a length of 0 the buffer still has 16
  // units and its address is valid.
  std::vector<Unit> buffer(static_cast<size_t>(length + kGuardUnits), guard);
  InfoAnswer answer;
  answer.result = function(index, buffer.data(), length);
  // A unit that differs from the fill was written. At an index of `length` or beyond it is an
  // overrun as well: with a length of 4, units 0 to 3 may change and units 4 to 19 may not. A
  // write of the fill value itself goes unnoticed.
  for (size_t i = 0; i < buffer.size(); ++i) {
    if (buffer[i] == guard) continue;
    answer.untouched = false;
    if (i >= static_cast<size_t>(length)) answer.guardsIntact = false;
  }
  for (int32_t i = 0; i < length && !answer.terminated; ++i) {
    if (buffer[i] == 0) {
      answer.terminated = true;
    } else {
      // Going through the unsigned type keeps a byte such as 0xE9 at 0x00E9; a signed char would
      // widen to 0xFFE9. Utf8Of relies on this when it narrows the units back to bytes.
      answer.text.push_back(static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(buffer[i])));
    }
  }
  return answer;
}

// `length` counts units, so bytes for the ANSI export and WCHARs for the wide one. The pointer is
// not tested here; CheckInfo leaves before its first call when the export is missing.
InfoAnswer AskInfo(const PluginModule& module, bool wide, int32_t index, int32_t length) {
  return wide ? CallInfo<WCHAR>(module.getPluginInfoW, index, length)
              : CallInfo<char>(module.getPluginInfo, index, length);
}

// `wide` must say which export the units came from. ANSI units are first narrowed to the bytes
// they were, and the string is converted as a whole, so characters of more than one byte stay
// together.
std::string Utf8Of(const std::u16string& units, bool wide) {
  if (wide) {
    std::basic_string<WCHAR> text(units.begin(), units.end());
    return Utf8FromUtf16(text.data(), text.size());
  }
  return Utf8FromAnsi(std::string(units.begin(), units.end()));
}

std::vector<std::u16string> InfoSlots(const PluginModule& module, bool wide) {
  std::vector<std::u16string> slots;
  // The bound ends the loop for a plug-in that answers for any index. A result of kMaxInfoSlots
  // texts thus means that no empty slot was met, which CheckInfo counts as a failure.
  for (int32_t index = 0; index < kMaxInfoSlots; ++index) {
    InfoAnswer answer = AskInfo(module, wide, index, kRoomyLength);
    // The first slot with no answer or an empty text ends the list, so slots after a gap are not
    // seen.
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
    // Leaves out lengths already in the list. A text of 4 units gives 0, 1, 2, 4, 5; one of 2
    // units gives 0, 1, 2, 3; an empty one gives 0, 1, 2.
    if (length > 2) lengths.push_back(length);
  }
  return lengths;
}

// Reads the slots once into `slots` and then holds further calls against those texts. `slots`
// stays empty when the export is missing or slot 0 gives no answer. The loops over lengths stop at
// the first fault, so a report names one slot even if several are wrong.
void CheckInfo(Battery* battery, const PluginModule& module, bool wide, std::vector<std::u16string>* slots) {
  const std::string function = wide ? "GetPluginInfoW" : "GetPluginInfo";
  const std::string units = wide ? " units" : " bytes";
  // The two exports have different pointer types, so both are cast to void* to give the
  // conditional expression one type.
  if ((wide ? reinterpret_cast<void*>(module.getPluginInfoW) : reinterpret_cast<void*>(module.getPluginInfo)) ==
      nullptr) {
    Record(battery, "", function, kSkip, "the module has no " + function);
    return;
  }
  // Must come before InfoSlots, which already calls the plug-in for all the slots. A crash at a
  // later slot is therefore charged to this check as well.
  Begin(battery, "", function + " slot 0 is \"00IN\"");
  *slots = InfoSlots(module, wide);
  const std::vector<std::u16string>& texts = *slots;
  Expect(battery, "", function + " slot 0 is \"00IN\"", !texts.empty() && texts[0] == u"00IN",
         texts.empty() ? "no answer" : "\"" + Utf8Of(texts[0], wide) + "\"");
  // The code below needs at least one text: the passing detail names the last slot as texts.size()
  // - 1, which would wrap around for an empty list.
  if (texts.empty()) return;
  // The first two slots are version and name, the rest come in twos: 6 slots make 2 formats. The
  // test for 2 keeps the unsigned subtraction from wrapping when a single slot was answered.
  size_t pairs = texts.size() >= 2 ? (texts.size() - 2) / 2 : 0;
  Expect(battery, "", function + " answers version, name and extension/format pairs up to an empty slot",
         texts.size() >= 4 && texts.size() % 2 == 0 && texts.size() < static_cast<size_t>(kMaxInfoSlots),
         std::to_string(texts.size()) + " slots, " + std::to_string(pairs) + " format(s)");

  std::string fault;
  Begin(battery, "", function + " lengths exclude the terminator");
  for (size_t i = 0; i < texts.size() && fault.empty(); ++i) {
    int32_t index = static_cast<int32_t>(i);
    // Asked with ample room, the answer must equal the number of units before the terminator: 4
    // for "00IN". An answer of 5 would have counted the terminator.
    InfoAnswer roomy = AskInfo(module, wide, index, kRoomyLength);
    // The same text in a buffer with no unit to spare, 5 for "00IN". A plug-in that cuts one unit
    // too early passes with the roomy buffer and is found here.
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
  Begin(battery, "", function + " writes nothing past the length given");
  for (size_t i = 0; i <= texts.size() && fault.empty(); ++i) {
    for (int32_t length : TrialLengths(i < texts.size() ? texts[i].size() : 0)) {
      InfoAnswer answer = AskInfo(module, wide, static_cast<int32_t>(i), length);
      // With a length of 0 all units count as guards, so even a lone terminator written to be
      // polite is a fault.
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
  Begin(battery, "", function + " cuts a text that does not fit and terminates it");
  for (size_t i = 0; i < texts.size() && fault.empty(); ++i) {
    for (int32_t length : TrialLengths(texts[i].size())) {
      // Keeps the lengths that are too short for text and terminator. For "00IN" these are 1, 2
      // and 4; 5 fits, and 0 has no room for a terminator.
      if (length == 0 || length > static_cast<int32_t>(texts[i].size())) continue;
      InfoAnswer answer = AskInfo(module, wide, static_cast<int32_t>(i), length);
      // The answer must be the length of what was stored, not of the full text, and what was
      // stored must be a beginning of the text. "00IN" in 4 units may give "00I" with 3. How much
      // is kept is not judged: an empty, terminated text with 0 passes too.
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
  Begin(battery, "", function + " answers 0 for slots out of range");
  for (int32_t index : {-1, static_cast<int32_t>(texts.size())}) {
    InfoAnswer answer = AskInfo(module, wide, index, kGuardUnits);
    // A plug-in may leave the buffer alone or write an empty text. An untouched buffer reads as a
    // text of fill units, so the text is looked at only when something was written.
    if (answer.result != 0 || !answer.guardsIntact || (!answer.untouched && !answer.text.empty())) {
      fault = "slot " + std::to_string(index) + " answers " + std::to_string(answer.result) + " and \"" +
              Utf8Of(answer.text, wide) + "\"";
    }
  }
  Expect(battery, "", function + " answers 0 for slots out of range", fault.empty(),
         fault.empty() ? "slots -1 and " + std::to_string(texts.size()) : fault);
}

// Compares as UTF-8, since ANSI bytes and UTF-16 units have no direct comparison. A slot that one
// list lacks counts as an empty text, and as InfoSlots stores no empty ones, lists of different
// length disagree. No plug-in call is made here, hence no Begin.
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
  // 2048 bytes whatever the file's size; an empty file is presented as all zeros.
  std::vector<unsigned char> header = HeaderBytes(bytes);
  std::string ansiName = AnsiFromUtf8(path);
  std::basic_string<WCHAR> wideName = Utf16FromUtf8(path);
  std::vector<int32_t> answers;
  std::string detail, error;
  bool modified = false;
  // One Begin covers all the calls below, because the three outcomes are written after the last of
  // them.
  Begin(battery, subject, "IsSupported by buffer and by handle agree");
  for (bool wide : {false, true}) {
    if ((wide ? reinterpret_cast<void*>(module.isSupportedW) : reinterpret_cast<void*>(module.isSupported)) ==
        nullptr) {
      continue;
    }
    // The second parameter carries either the address of the header bytes or an open file handle,
    // both as an integer. The plug-in has to tell the two apart by itself, which is why both ways
    // are asked.
    auto ask = [&](UINT_PTR source) {
      return wide ? module.isSupportedW(wideName.c_str(), source) : module.isSupported(ansiName.c_str(), source);
    };
    // A new copy for each export, so that one which writes into it neither affects the other's
    // answer nor hides behind it.
    std::vector<unsigned char> buffer = header;
    int32_t byBuffer = ask(reinterpret_cast<UINT_PTR>(buffer.data()));
    if (buffer != header) modified = true;
    UINT_PTR handle = OpenProbeHandle(path, &error);
    if (handle == 0) break;
    // Each export gets a handle opened for it alone, so how far one has read does not matter to
    // the other.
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
  // Agreement is judged apart from correctness. Four answers of 0 for a good picture pass here and
  // fail the acceptance check below.
  bool agree = std::all_of(answers.begin(), answers.end(), [&](int32_t a) { return a == answers[0]; });
  Expect(battery, subject, "IsSupported by buffer and by handle agree", agree, detail);
  // The value must match exactly: an answer of 2 for a picture is not taken for a yes.
  bool asExpected = std::all_of(answers.begin(), answers.end(), [&](int32_t a) { return a == expected; });
  Expect(battery, subject, expected == 1 ? "IsSupported accepts it" : "IsSupported refuses it", asExpected,
         asExpected ? "every answer " + std::to_string(expected) : detail);
  Expect(battery, subject, "IsSupported leaves the buffer unchanged", !modified,
         modified ? "the 2048 bytes differ after the call" : "2048 bytes compared");
}

// ---- decoding ----

const char* const kSamePicture = "the same size, depth, colours and pixel bits (row padding not compared)";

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
  // The fields read below reach up to byte 35, and Read16 and Read32 check no bounds. CheckDib
  // stops at the same limit.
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
  // Testing for 8 bits or fewer first also keeps the shift small. At 4 bits up to 16 colours are
  // allowed, so a biClrUsed of 20 is a fault.
  if (bitCount <= 8 && coloursUsed > (1u << bitCount)) {
    return "biClrUsed " + std::to_string(coloursUsed) + " for " + std::to_string(bitCount) + " bits";
  }
  bool masks = compression == 3 || compression == 6;
  // Bit-field masks go with 16 or 32 bits, RLE8 with 8 and RLE4 with 4. Values 4, 5 and anything
  // above 6 are refused whatever the depth.
  if ((masks && bitCount != 16 && bitCount != 32) || (compression == 1 && bitCount != 8) ||
      (compression == 2 && bitCount != 4) || compression == 4 || compression == 5 || compression > 6) {
    return "biCompression " + std::to_string(compression) + " with " + std::to_string(bitCount) + " bits";
  }
  size_t described = decoded.layout.headerSize;
  // A biClrUsed of 0 stands for the full table: 8 bits give 256 entries of 4 bytes, so a 40-byte
  // header makes a block of 1064 bytes.
  size_t colours = bitCount <= 8 ? (coloursUsed != 0 ? coloursUsed : (1u << bitCount)) : 0;
  *detail = std::to_string(infoSize) + "-byte header" +
            (colours != 0 ? " + " + std::to_string(colours) + " colours" : "") +
            (described > infoSize + 4 * colours ? " + masks" : "") + " = " + std::to_string(described) + " bytes";
  // With no block size to go by, the copied bytes are the one measure left. They can show a block
  // that is too short but not one that is too long.
  if (!decoded.headerBlockKnown) return h.size() < described ? "the block is shorter than its header says" : "";
  *detail += ", " + BlockDescription(decoded.headerBlock);
  const BlockSize& block = decoded.headerBlock;
  // A table of every colour the depth allows with a smaller biClrUsed is
  // legal: hosts read biClrUsed entries, take the pixels from their own
  // block, and a BMP built from the block's size still finds them after it.
  bool wholeTable = bitCount <= 8 && colours < (1u << bitCount) &&
                    block.bytes == decoded.layout.colourTableOffset + 4 * (size_t{1} << bitCount);
  // For example, 8 bits with biClrUsed 16 describe 40 + 64 = 104 bytes, while a block of 40 + 1024
  // = 1064 is accepted here. This has to come before the exact comparison, which would reject it.
  if (block.exact && wholeTable) {
    *detail += ": the whole " + std::to_string(1u << bitCount) + "-entry colour table with biClrUsed " +
               std::to_string(coloursUsed) + "; the pixels are still where hosts look for them";
    return "";
  }
  // Applies to exact sizes alone. A size that is just a lower bound may differ from the described
  // one without meaning anything, so for it the test below asks no more than that it suffices.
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
  // biSizeImage may be 0 or the exact size. Two rows of 3 pixels at 24 bits take 9 bytes each,
  // padded to 12, so 24 is right and 18 is a fault.
  if (layout.uncompressed && layout.sizeImage != 0 && layout.sizeImage != needed) {
    return "biSizeImage " + std::to_string(layout.sizeImage) + " but the rows take " + std::to_string(needed) +
           " bytes";
  }
  // For compressed pixels biSizeImage is the sole source of the size; with 0 a host could not know
  // how much to read.
  if (!layout.uncompressed && layout.sizeImage == 0) return "compressed pixels without biSizeImage";
  // Past the line above this concerns uncompressed rows. Leaving biSizeImage at 0 is accepted for
  // BI_RGB, not for the bit-field forms.
  if (layout.sizeImage == 0 && layout.compression != kBiRgb) {
    return "biSizeImage 0 with biCompression " + std::to_string(layout.compression);
  }
  // A larger block is no fault, since a profile may follow the pixels.
  if (decoded.pixelBlockKnown && decoded.pixelBlock.bytes < needed) {
    return BlockDescription(decoded.pixelBlock) + ", less than the " + std::to_string(needed) + " bytes of pixels";
  }
  if (decoded.pixels.size() < needed) return "the pixel block is shorter than the rows";
  return "";
}

// A V5 header's profile is counted from the header's first byte: it must lie
// within the header block and the pixel block taken as one.
std::string ProfileFault(const Dib& decoded, std::string* detail) {
  const DibLayout& layout = decoded.layout;
  // An exact size covers the whole block, which matters because the profile may lie beyond the
  // described pixels. Otherwise the bytes that were copied are what can be counted on.
  uint64_t headerBytes = decoded.headerBlockKnown && decoded.headerBlock.exact ? decoded.headerBlock.bytes
                                                                               : decoded.header.size();
  uint64_t pixelBytes = decoded.pixelBlockKnown && decoded.pixelBlock.exact ? decoded.pixelBlock.bytes
                                                                            : decoded.pixels.size();
  // Added in 64 bits. In 32 bits an offset of 0xFFFFFFF0 and a size of 0x20 would wrap to 0x10 and
  // seem to lie inside.
  uint64_t end = static_cast<uint64_t>(layout.profileOffset) + layout.profileSize;
  *detail = std::string(layout.colourSpace == kProfileEmbedded ? "an embedded profile" : "a linked profile's name") +
            " of " + std::to_string(layout.profileSize) + " bytes at " + std::to_string(layout.profileOffset) +
            ", in the " + std::to_string(headerBytes) + " + " + std::to_string(pixelBytes) + " bytes of the blocks";
  if (layout.profileSize == 0) return "the header names a profile of 0 bytes";
  // Ending exactly at the end is allowed. With blocks of 124 and 1500 bytes, a 500-byte profile at
  // 1124 ends at 1624 and fits.
  if (end > headerBytes + pixelBytes) {
    return "the profile ends at " + std::to_string(end) + ", past the " + std::to_string(headerBytes) + " + " +
           std::to_string(pixelBytes) + " bytes of the header and pixel blocks";
  }
  return "";
}

// `what` names the export when it is not GetPicture.
void CheckDib(Battery* battery, const std::string& subject, const Dib& decoded, const std::string& what = "") {
  // Works on the copies held in `decoded` and makes no plug-in call, so none of these checks needs
  // a Begin. The later ones are left out when the header is too short to read or names no profile.
  std::string detail;
  std::string fault = HeaderFault(decoded, &detail);
  Expect(battery, subject, what + "the header block is the BITMAPINFO and its colour table or masks", fault.empty(),
         fault.empty() ? detail : fault);
  if (decoded.header.size() < 40) return;
  detail.clear();
  fault = PixelFault(decoded, &detail);
  Expect(battery, subject, what + "biSizeImage and the pixel block agree", fault.empty(),
         fault.empty() ? detail : fault);
  if (!decoded.layout.hasProfile) return;
  detail.clear();
  fault = ProfileFault(decoded, &detail);
  Expect(battery, subject, what + "the colour profile lies inside the header and pixel blocks", fault.empty(),
         fault.empty() ? detail : fault);
}

void CheckProgress(Battery* battery, const std::string& subject, const std::vector<ProgressReport>& calls) {
  const std::string name = "the progress callback gets userData back unchanged";
  if (calls.empty()) {
    // A plug-in need not report progress, so silence is a skip and not a failure.
    Record(battery, subject, name, kSkip, "the plug-in never called it");
    return;
  }
  std::string fault;
  for (const ProgressReport& call : calls) {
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
  // Any result code will do, including success for a partly decoded picture, but a claimed success
  // must come with a header that ReadDibLayout could read.
  return IsResultCode(decoded.result) && (decoded.result != kResultSuccess || decoded.readable);
}

std::string Outcomes(const Dib& byFile, const Dib& byMemory) {
  return DescribeResult(byFile.result) + " by file, " + DescribeResult(byMemory.result) + " by memory";
}

// ---- picture information and preview ----

const size_t kRecordGuardBytes = 16;

struct PictureInfoAnswer {
  ResultCode result = kResultNotProvided;
  // Copied as written even when the result is no success, so its fields mean something for a
  // success alone. Once the text block is freed, textInfo still holds the old address and may be
  // tested for null but not followed.
  PictureInfo info = {};
  bool guardsIntact = true;
  bool textFreed = false;  // textInfo was a block, given back
  size_t textBytes = 0;
};

// The record and the guard bytes after it start out as 0xA5 in every byte.
PictureInfoAnswer AskPictureInfo(GetPictureInfoFunction function, const void* source, LONG_PTR length,
                                 uint32_t flags) {
  // Filling the record as well as the guards makes a field the plug-in forgot show up as an odd
  // value; zeros could pass for an answer.
  std::vector<unsigned char> record(sizeof(PictureInfo) + kRecordGuardBytes, 0xA5);
  PictureInfoAnswer answer;
  answer.result = function(source, length, flags, reinterpret_cast<PictureInfo*>(record.data()));
  answer.guardsIntact = std::all_of(record.begin() + sizeof(PictureInfo), record.end(),
                                    [](unsigned char byte) { return byte == 0xA5; });
  memcpy(&answer.info, record.data(), sizeof(PictureInfo));
  // For any other result the field may still hold the fill pattern, which is no pointer.
  if (answer.result == kResultSuccess && answer.info.textInfo != nullptr) {
    BlockSize size;
    // The block is freed only if its size can be queried. One that cannot be is left alone, and
    // JudgePictureInfo reports it as a fault.
    answer.textFreed = QueryBlockSize(answer.info.textInfo, &size);
    answer.textBytes = size.bytes;
    if (answer.textFreed) FreeBlock(answer.info.textInfo);
  }
  return answer;
}

// How a record is asked for: through which export, by file or by memory.
struct InfoQuery {
  GetPictureInfoFunction function;
  // Must match `function`: both exports have the same pointer type, so the compiler would not
  // notice an ANSI name passed to the wide one.
  bool wide;
  bool byFile;
};

PictureInfoAnswer AskAbout(const InfoQuery& query, const std::string& path, const std::vector<unsigned char>& bytes) {
  if (!query.byFile) {
    return AskPictureInfo(query.function, bytes.data(), static_cast<LONG_PTR>(bytes.size()), kInputMemory);
  }
  // The converted name is a temporary that lives until the whole call has returned, so the pointer
  // holds while the plug-in uses it.
  if (query.wide) return AskPictureInfo(query.function, Utf16FromUtf8(path).c_str(), 0, kInputFile);
  return AskPictureInfo(query.function, AnsiFromUtf8(path).c_str(), 0, kInputFile);
}

std::string DescribeRecord(const PictureInfo& info) {
  return std::to_string(info.width) + " x " + std::to_string(info.height) + ", " + std::to_string(info.bitDepth) +
         " bits";
}

std::string DescribeDensity(int x, int y) { return std::to_string(x) + " x " + std::to_string(y) + " dpi"; }

// A DIB's pixels per metre in dots per inch, as the record gives a density,
// to the nearest; 0 where the DIB gives none.
int DotsPerInch(int32_t pixelsPerMeter) {
  // 3780 pixels per metre give 96.012, so 96; 2835 give 72.009, so 72. The cast cuts off the
  // fraction, and the added 0.5 makes that rounding to nearest.
  return pixelsPerMeter <= 0 ? 0 : static_cast<int>(pixelsPerMeter * 0.0254 + 0.5);
}

// Whether the record's density is the DIB's, give or take the rounding of one
// into the other.
bool SameDensity(const PictureInfo& info, const DibLayout& layout) {
  // A DIB at 96 dpi accepts 95 to 97 from the record. One that gives no density counts as 0, so a
  // record claiming 96 for it does not match.
  return abs(info.xDensity - DotsPerInch(layout.xPelsPerMeter)) <= 1 &&
         abs(info.yDensity - DotsPerInch(layout.yPelsPerMeter)) <= 1;
}

// Whether the plug-in answers this record whatever the picture: asked the
// same way about check's own pictures, each one it answers for gets the same
// size and depth, and they are pictures of two sizes at least. Such a record
// describes no picture, so it is not held against GetPicture.
bool IsFixedRecord(const InfoQuery& query, const PictureInfo& record, const std::string& folder) {
  bool answered = false, twoSizes = false;
  int32_t width = 0, height = 0;
  for (const TestPicture& picture : TestPictures()) {
    std::string path = folder + "/record-" + picture.name;
    std::string error;
    // The prefix keeps these files apart from the runner's own copies, which lie in the same
    // folder under the plain names. If a file cannot be written nothing is proved, and the record
    // is judged like any other.
    if (query.byFile && !WriteWholeFile(path, picture.bytes, &error)) return false;
    PictureInfoAnswer answer = AskAbout(query, path, picture.bytes);
    // The module may not handle all these formats; a refusal says nothing about the record.
    if (answer.result != kResultSuccess) continue;
    const PictureInfo& info = answer.info;
    // One different answer is enough to show that the record depends on the picture.
    if (info.width != record.width || info.height != record.height || info.bitDepth != record.bitDepth) return false;
    // Comparing each answered picture with the one answered before it suffices: if two sizes occur
    // at all, some neighbouring pair differs.
    if (answered && (picture.width != width || picture.height != height)) twoSizes = true;
    answered = true;
    width = picture.width;
    height = picture.height;
  }
  // Without two sizes the same answer could simply be the right one, so the record then counts as
  // a real one.
  return twoSizes;
}

// What one answer means. A fault fails the check; a fixed record, which
// describes no picture, makes it a skip.
struct InfoVerdict {
  std::string said;
  std::string record;  // its size and depth, when it answered one
  std::string fault;
  bool fixed = false;
};

// `picture` must be a successful decode of the same input. The order of the tests decides the
// verdict: an overrun counts even with an answer of -1, and a bad text block counts even in a
// fixed record, while a fixed record is excused before its size is compared.
InfoVerdict JudgePictureInfo(const InfoQuery& query, const PictureInfoAnswer& answer, const Dib& picture,
                             const std::string& folder) {
  const PictureInfo& info = answer.info;
  InfoVerdict verdict;
  if (answer.result == kResultSuccess) {
    verdict.record = DescribeRecord(info);
    verdict.said = verdict.record + ", " + DescribeDensity(info.xDensity, info.yDensity) + ", " +
                   (info.left != 0 || info.top != 0
                        ? "at " + std::to_string(info.left) + ", " + std::to_string(info.top) + ", "
                        : "") +
                   (info.textInfo == nullptr ? "no text" : "a text block of " + std::to_string(answer.textBytes) +
                                                               " bytes");
  } else {
    verdict.said = DescribeResult(answer.result);
  }
  if (!answer.guardsIntact) {
    verdict.fault = "it writes past the " + std::to_string(sizeof(PictureInfo)) + "-byte record";
  } else if (answer.result == kResultNotProvided) {
  } else if (answer.result != kResultSuccess) {
    verdict.fault = "it answers " + verdict.said + " for a picture that GetPicture decodes";
  } else if (info.textInfo != nullptr && !answer.textFreed) {
    verdict.fault = "textInfo is no block that the host can free";
  } else if (IsFixedRecord(query, info, folder)) {
    // Asking about the other pictures makes more plug-in calls, all of them within the check that
    // CheckPictureInfo has begun, so a crash there is charged to it.
    verdict.fixed = true;
  } else if (info.width != picture.layout.width || static_cast<uint32_t>(info.height) != picture.layout.rows ||
             info.bitDepth != picture.layout.bitCount || !SameDensity(info, picture.layout)) {
    verdict.fault = "it answers " + verdict.said + " where GetPicture gives " + DescribeDib(picture) + ", " +
                    DescribeDensity(DotsPerInch(picture.layout.xPelsPerMeter),
                                    DotsPerInch(picture.layout.yPelsPerMeter));
  } else if (info.left != 0 || info.top != 0) {
    // Reached once size, depth and density agree, so it reports a wrong position and nothing else.
    verdict.fault = "it places the picture at " + std::to_string(info.left) + ", " + std::to_string(info.top) +
                    ", where a host draws what GetPicture gives at 0, 0";
  }
  return verdict;
}

void CheckPictureInfo(Battery* battery, const PluginModule& module, const std::string& subject,
                      const std::string& path, const std::vector<unsigned char>& bytes, const Dib& picture,
                      const std::string& folder) {
  for (bool wide : {false, true}) {
    GetPictureInfoFunction function = wide ? module.getPictureInfoW : module.getPictureInfo;
    std::string name = wide ? "GetPictureInfoW" : "GetPictureInfo";
    std::string check = name + " by file and by memory answers -1 or what GetPicture gives";
    if (function == nullptr) {
      Record(battery, subject, check, kSkip, "the module has no " + name);
      continue;
    }
    Begin(battery, subject, check);
    std::string fault, detail;
    bool fixed = false;
    for (bool byFile : {true, false}) {
      std::string input = byFile ? "file" : "memory";
      InfoQuery query = {function, wide, byFile};
      InfoVerdict verdict = JudgePictureInfo(query, AskAbout(query, path, bytes), picture, folder);
      // Keeps the first fault, so the report names file input when both ways are wrong.
      if (fault.empty() && !verdict.fault.empty()) fault = "by " + input + " " + verdict.fault;
      fixed = fixed || verdict.fixed;
      detail += detail.empty() ? "" : "; ";
      detail += verdict.fixed ? "by " + input + " it answers a fixed record (" + verdict.record +
                                    ") for every picture: describes no picture; a host learns the size only from "
                                    "GetPicture"
                              : verdict.said + " by " + input;
    }
    // A fault from either input outweighs a fixed record from the other, and a single fixed record
    // makes the check a skip even if the other input passed.
    Record(battery, subject, check, !fault.empty() ? kFail : fixed ? kSkip : kPass, fault.empty() ? detail : fault);
  }
}

void CheckPreview(Battery* battery, const PluginModule& module, const std::string& subject, const std::string& path,
                  const std::vector<unsigned char>& bytes, const Dib& picture) {
  std::string ansiName = AnsiFromUtf8(path);
  std::basic_string<WCHAR> wideName = Utf16FromUtf8(path);
  for (bool wide : {false, true}) {
    GetPictureFunction function = wide ? module.getPreviewW : module.getPreview;
    std::string name = wide ? "GetPreviewW" : "GetPreview";
    std::string check = name + (wide ? " by file gives" : " by file and by memory gives") +
                        " -1 or a DIB no larger than the picture";
    if (function == nullptr) {
      Record(battery, subject, check, kSkip, "the module has no " + name);
      continue;
    }
    Begin(battery, subject, check);
    std::vector<std::pair<std::string, Dib>> previews;
    previews.push_back({"file", wide ? CallGetPicture(function, wideName.c_str(), 0, kInputFile)
                                     : CallGetPicture(function, ansiName.c_str(), 0, kInputFile)});
    // The wide export differs in how it takes a file name, and memory input has no name, so memory
    // is tried through the ANSI export alone.
    if (!wide) {
      previews.push_back(
          {"memory", CallGetPicture(function, bytes.data(), static_cast<LONG_PTR>(bytes.size()), kInputMemory)});
    }
    std::string fault, detail;
    // Will point into `previews`, which therefore must not grow once the loop below has started.
    const Dib* given = nullptr;
    for (const auto& [input, preview] : previews) {
      std::string said = preview.result == kResultSuccess && preview.readable ? DescribeDib(preview)
                                                                              : DescribeResult(preview.result);
      detail += (detail.empty() ? "" : "; ") + said + " by " + input;
      std::string wrong;
      if (preview.result == kResultNotProvided) continue;
      if (preview.result != kResultSuccess) {
        wrong = "answers " + said + " for a picture that GetPicture decodes";
      } else if (!preview.readable) {
        wrong = "gives a header block that is no BITMAPINFO a host can read";
      } else if (preview.layout.width > picture.layout.width || preview.layout.rows > picture.layout.rows) {
        wrong = "gives " + said + ", larger than the " + DescribeDib(picture) + " of GetPicture";
      } else if (given == nullptr) {
        // The first preview without a fault gets the block checks below, even if the other input
        // failed.
        given = &preview;
      }
      if (fault.empty() && !wrong.empty()) fault = "by " + input + " it " + wrong;
    }
    Expect(battery, subject, check, fault.empty(), fault.empty() ? detail : fault);
    if (given != nullptr) CheckDib(battery, subject, *given, name + ": ");
  }
}

// ---- decoding ----

void CheckDecode(Battery* battery, const PluginModule& module, const std::string& subject, const std::string& path,
                 const std::vector<unsigned char>& bytes, const std::string& folder) {
  if (module.getPicture == nullptr) {
    Record(battery, subject, "GetPicture", kSkip, "the module has no GetPicture");
    return;
  }
  // RecordProgress appends to this shared list. Clearing it here and passing the callback to just
  // the two decodes below limits it to file and memory input for this picture.
  progressReports.clear();
  // A path that does not survive conversion to ANSI and back cannot be given to GetPicture. The
  // export is worked out here because Begin has to name it before the call; DecodeFileByName then
  // gets the address of this variable, and the outcome's name is built from it afresh.
  const char* fileExport = Utf8FromAnsi(AnsiFromUtf8(path)) != path && module.getPictureW != nullptr
                               ? "GetPictureW"
                               : "GetPicture";
  Begin(battery, subject, std::string(fileExport) + " decodes the file");
  Dib byFile = DecodeFileByName(module, path, &fileExport, RecordProgress, kUserData);
  // If the file already went through GetPictureW, comparing that export with itself further down
  // would show nothing.
  bool byWideName = std::string(fileExport) == "GetPictureW";
  bool decoded = byFile.result == kResultSuccess && byFile.readable;
  Expect(battery, subject, std::string(fileExport) + " decodes the file", decoded,
         byFile.result != kResultSuccess ? DescribeResult(byFile.result)
         : decoded                      ? DescribeDib(byFile)
                                        : "the header block is no BITMAPINFO a host can read");
  // The plug-in gets this copy while `bytes` stays as read from the file, both for comparison and
  // for the later calls.
  std::vector<unsigned char> input = bytes;
  Begin(battery, subject, "GetPicture leaves the memory input unchanged");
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
      Begin(battery, subject, "GetPictureW gives the same DIB");
      Dib byWide = DecodeFileW(module, Utf16FromUtf8(path));
      same = SamePicture(byFile, byWide, &difference);
      Expect(battery, subject, "GetPictureW gives the same DIB", same, same ? kSamePicture : difference);
    }
    // Examines the file's DIB alone; the others have been compared with it above.
    CheckDib(battery, subject, byFile);
  }
  // Runs even when decoding failed, as the callback may have been called before the failure.
  CheckProgress(battery, subject, progressReports);
  // Both checks measure against the DIB from the file, so without one there is nothing to compare
  // with.
  if (decoded) {
    CheckPictureInfo(battery, module, subject, path, bytes, byFile, folder);
    CheckPreview(battery, module, subject, path, bytes, byFile);
  }

  // Half the size rounded down: 1001 bytes are cut to 500.
  std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
  // The original name stays at the end, so the copy keeps the extension by which a plug-in may
  // choose its decoder.
  std::string cutPath = folder + "/truncated." + BaseName(path);
  std::string error;
  if (!WriteWholeFile(cutPath, cut, &error)) {
    Record(battery, subject, "a truncated copy", kFail, error);
    return;
  }
  std::string check = "a copy cut to " + std::to_string(cut.size()) + " bytes gives a result code";
  Begin(battery, subject, check);
  Dib cutByFile = DecodeFileByName(module, cutPath, &fileExport);
  Dib cutByMemory = DecodeMemory(module, cut);
  Expect(battery, subject, check, Survived(cutByFile) && Survived(cutByMemory), Outcomes(cutByFile, cutByMemory));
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
  // One Begin spans all exports and kinds, so a crash is charged to this check without saying
  // which call it was. The skip below goes by a slightly different name, but any status line
  // closes what was begun.
  Begin(battery, "", "input kinds 2 to 7 give -1");
  for (const Export& entry : exports) {
    if (entry.function == nullptr) continue;
    tried += std::string(tried.empty() ? "" : ", ") + entry.name;
    for (uint32_t kind = 2; kind <= 7; ++kind) {
      // The source is readable memory whatever the plug-in takes it for.
      Dib decoded = CallGetPicture(entry.function, picture.data(), static_cast<LONG_PTR>(picture.size()), kind);
      // All combinations are tried even after a fault; the first one is reported.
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
  // The expected answer is 0, and for the call by buffer the plug-in sees 2048 zero bytes.
  CheckProbe(battery, module, subject, path, {}, 0);
  if (module.getPicture == nullptr) return;
  Begin(battery, subject, "GetPicture gives an error code");
  Dib byFile = DecodeFile(module, AnsiFromUtf8(path));
  Dib byMemory = DecodeMemory(module, {});
  // Both inputs must fail with a proper result code. Success is a fault even if the DIB is
  // readable, since an empty file holds no picture.
  bool failed = IsResultCode(byFile.result) && byFile.result != kResultSuccess && IsResultCode(byMemory.result) &&
                byMemory.result != kResultSuccess;
  Expect(battery, subject, "GetPicture gives an error code", failed, Outcomes(byFile, byMemory));
}

void CheckExports(Battery* battery, const PluginModule& module) {
  std::string missing;
  for (const ExportEntry& entry : ExportsOf(module)) {
    if (!entry.present) missing += std::string(missing.empty() ? "" : ", ") + entry.name;
  }
  // Three ANSI exports decide the outcome. A module without the preview exports passes, with those
  // names in the detail.
  bool essential = module.getPluginInfo != nullptr && module.isSupported != nullptr && module.getPicture != nullptr;
  Expect(battery, "", "GetPluginInfo, IsSupported and GetPicture are exported", essential,
         missing.empty() ? "all ten exports" : "missing: " + missing);
}

}  // namespace

// Failed checks do not change the exit status; the runner learns of them from the report. It adds
// a failure of its own for a status other than success, unless the report says that the module did
// not load.
int RunCheckGroup(const CheckGroupOptions& options) {
  Battery battery;
  // Binary mode keeps "\n" as written, which is what the runner splits the report at.
  battery.report = OpenFile(options.reportPath, "ab");
  if (battery.report == nullptr) {
    Complain("cannot write " + options.reportPath);
    return kExitFailure;
  }
  // Set up before the module is loaded, because loading already runs code of the module.
  ReportCrashesTo(battery.report);
  PluginModule module;
  Begin(&battery, "", "the module loads");
  if (!LoadModuleWith(options.modulePath, &module, "GetPluginInfo")) {
    // Tells the runner to stop the whole battery and not to count the exit status below as a
    // failure too. The check begun above gets no status line, which matters to the runner only
    // after a crash.
    WriteLine(&battery, {{"unloadable", true}});
    fclose(battery.report);
    return kExitFailure;
  }
  std::vector<unsigned char> bytes;
  std::string error;
  // The module and empty-file groups name no picture, so nothing is read for them. A read error is
  // recorded and the group's checks are left out, but the module is still unloaded.
  if (!options.picture.empty() && !ReadWholeFile(options.picture, &bytes, &error)) {
    Record(&battery, options.subject, "reading it", kFail, error);
  } else if (options.group == kGroupModule) {
    CheckExports(&battery, module);
    std::vector<std::u16string> ansi, wide;
    CheckInfo(&battery, module, false, &ansi);
    CheckInfo(&battery, module, true, &wide);
    if (module.getPluginInfo != nullptr && module.getPluginInfoW != nullptr) CheckInfoAgreement(&battery, ansi, wide);
    // What the module claims, for the runner to choose its pictures by.
    Json slots = Json::array();
    // Takes the ANSI texts if that export exists, otherwise the wide ones, and the flag for Utf8Of
    // follows the same choice. The runner takes slots 2, 4, 6 and so on as extension filters.
    for (const std::u16string& slot : module.getPluginInfo != nullptr ? ansi : wide) {
      slots.push_back(Utf8Of(slot, module.getPluginInfo == nullptr));
    }
    WriteLine(&battery, {{"slots", slots}});
  } else if (options.group == kGroupPicture) {
    CheckProbe(&battery, module, options.subject, options.picture, bytes, 1);
    CheckDecode(&battery, module, options.subject, options.picture, bytes, options.folder);
  } else if (options.group == kGroupInputKinds) {
    CheckInputKinds(&battery, module, bytes);
  } else if (options.group == kGroupEmptyFile) {
    CheckEmptyFile(&battery, module, options.folder);
  }
  // Unloading runs module code once more, so a crash there needs a name. When it goes well, no
  // outcome is written.
  Begin(&battery, "", "the module unloads");
  UnloadPluginModule(&module);
  // Closed after the unloading, so that a crash during it can still be written to the report.
  fclose(battery.report);
  return kExitSuccess;
}
