// What only a Windows loader shows: the export and import tables, the 32-bit
// calling convention, wide file names, local memory, and the host's crash handler.
#include <windows.h>

#include <string.h>

#include <algorithm>
#include <filesystem>

#include "support/bare_library.h"
#include "support/crc32.h"
#include "support/png_file.h"
#include "support/test_host.h"

#if UINTPTR_MAX == 0xFFFFFFFFu
extern "C" int32_t StackDrift(void* function, const uint32_t* arguments, int32_t count, int32_t* result);
#endif

namespace {

class WindowsModuleTest : public ModuleTest {};

struct ExportRow {
  const char* name;
  int ordinal;
  int argumentBytes;
};

const ExportRow kExports[] = {
    {"GetPluginInfoW", 1, 12}, {"IsSupportedW", 2, 8},  {"GetPictureInfoW", 3, 16},
    {"GetPictureW", 4, 28},    {"GetPreviewW", 5, 28},  {"GetPluginInfo", 6, 12},
    {"IsSupported", 7, 8},     {"GetPictureInfo", 8, 16}, {"GetPicture", 9, 28},
    {"GetPreview", 10, 28},
};

HMODULE Library(const PluginModule& module) { return static_cast<HMODULE>(module.library); }

TEST_F(WindowsModuleTest, TenExportsByNameAndOrdinalAndNothingElse) {
  HMODULE library = Library(module);
  for (const ExportRow& row : kExports) {
    SCOPED_TRACE(row.name);
    FARPROC byName = GetProcAddress(library, row.name);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, GetProcAddress(library, MAKEINTRESOURCEA(row.ordinal)));
  }
  // GetPictureInfo converts its file name for GetPictureInfoW, as GetPicture does.
  EXPECT_NE(GetProcAddress(library, "GetPictureInfo"), GetProcAddress(library, "GetPictureInfoW"));
  EXPECT_EQ(GetProcAddress(library, "GetPreview"), GetProcAddress(library, "GetPreviewW"));

  // The export directory: the module's name, ordinal base 1, ten names.
  const unsigned char* base = reinterpret_cast<const unsigned char*>(library);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  EXPECT_EQ(exports->Base, 1u);
  EXPECT_EQ(exports->NumberOfFunctions, 10u);
  EXPECT_EQ(exports->NumberOfNames, 10u);
  EXPECT_STREQ(reinterpret_cast<const char*>(base + exports->Name),
               sizeof(void*) == 4 ? "velmora.spi" : "velmora.sph");
  EXPECT_EQ(GetProcAddress(library, "DllMain"), nullptr);
}

// The names in a loaded module's import table, in lower case, sorted; and
// whether it binds anything late.
std::vector<std::string> ImportedDlls(HMODULE library, bool* delayed) {
  const unsigned char* base = reinterpret_cast<const unsigned char*>(library);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::vector<std::string> imported;
  for (auto import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + entry.VirtualAddress);
       entry.VirtualAddress != 0 && import->Name != 0; ++import) {
    std::string name = reinterpret_cast<const char*>(base + import->Name);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    imported.push_back(name);
  }
  std::sort(imported.begin(), imported.end());
  *delayed = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].VirtualAddress != 0;
  return imported;
}

// The wand DLL is loaded at run time, from beside the plug-in: a host finds
// every DLL that the plug-in imports, and every one its wand DLL imports, in
// the system's own folder. Nothing is bound late.
TEST_F(WindowsModuleTest, ImportsOnlyTheSystemsDlls) {
  bool delayed = true;
  EXPECT_EQ(ImportedDlls(Library(module), &delayed), (std::vector<std::string>{"kernel32.dll", "msvcrt.dll"}));
  EXPECT_FALSE(delayed);

  // Loaded by the plug-in's first call that needs it.
  ASSERT_EQ(DecodeFile(module, CorpusPath("pngsuite/png/basn2c08.png")).result, kResultSuccess);
  HMODULE wand = GetModuleHandleA(VELMORA_WAND_LIBRARY);
  ASSERT_NE(wand, nullptr);
  std::vector<std::string> wandImports = ImportedDlls(wand, &delayed);
  EXPECT_FALSE(delayed);
  EXPECT_FALSE(wandImports.empty());
  char system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
  for (const std::string& name : wandImports) {
    EXPECT_NE(GetFileAttributesA((std::string(system) + "\\" + name).c_str()), INVALID_FILE_ATTRIBUTES)
        << name << " is not in the system folder";
  }
}

#if UINTPTR_MAX == 0xFFFFFFFFu
TEST_F(WindowsModuleTest, EveryExportRemovesExactlyItsArguments) {
  std::string picture = CorpusPath("pngsuite/png/basn2c08.png");
  std::vector<unsigned char> header = ReadBytes(picture);
  header.resize(2048);
  char text[80];
  PictureInfo info;
  HLOCAL bitmapInfo = nullptr, bits = nullptr;
  for (const ExportRow& row : kExports) {
    SCOPED_TRACE(row.name);
    void* function = reinterpret_cast<void*>(GetProcAddress(Library(module), row.name));
    std::string name(row.name);
    std::vector<uint32_t> arguments;
    if (name.rfind("GetPluginInfo", 0) == 0) {
      arguments = {0, reinterpret_cast<uint32_t>(text), name.back() == 'W' ? 40u : 80u};
    } else if (name.rfind("IsSupported", 0) == 0) {
      arguments = {0, reinterpret_cast<uint32_t>(header.data())};
    } else if (name.rfind("GetPictureInfo", 0) == 0) {
      arguments = {reinterpret_cast<uint32_t>(header.data()), 2048, 1, reinterpret_cast<uint32_t>(&info)};
    } else {
      // An input kind that both twins refuse: the return is the same one.
      arguments = {reinterpret_cast<uint32_t>(header.data()), 0, 2, reinterpret_cast<uint32_t>(&bitmapInfo),
                   reinterpret_cast<uint32_t>(&bits), 0, 0};
    }
    int32_t pushed = static_cast<int32_t>(arguments.size()) * 4;
    int32_t result = 0;
    int32_t drift = StackDrift(function, arguments.data(), static_cast<int32_t>(arguments.size()), &result);
    // What the export removed, against its documented argument bytes.
    EXPECT_EQ(pushed - drift, row.argumentBytes);
    EXPECT_EQ(drift, 0);
  }
}
#endif

TEST_F(WindowsModuleTest, WideNameOutsideTheAnsiCodePageDecodes) {
  std::filesystem::path folder = std::filesystem::u8path(ScratchFolder());
  std::filesystem::path name = folder / std::filesystem::u8path("\xE5\x86\x99\xE7\x9C\x9F-\xD0\xB6.png");
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
  std::filesystem::copy_file(std::filesystem::u8path(CorpusPath("pngsuite/png/basn2c08.png")), name);
  HLOCAL header = nullptr, bits = nullptr;
  ASSERT_EQ(module.getPictureW(name.wstring().c_str(), 0, kInputFile, &header, &bits, nullptr, 0), kResultSuccess);
  LocalFree(header);
  LocalFree(bits);
}

TEST_F(WindowsModuleTest, BlocksAreLocalMemoryOfTheCutSizes) {
  std::vector<unsigned char> bytes = ReadBytes(CorpusPath("pngsuite/png/basn6a08.png"));
  HLOCAL header = nullptr, bits = nullptr;
  ASSERT_EQ(module.getPicture(bytes.data(), static_cast<LONG_PTR>(bytes.size()), kInputMemory, &header, &bits,
                              nullptr, 0),
            kResultSuccess);
  LibraryBlocks library = LibraryCut(module, bytes);
  ASSERT_FALSE(library.header.empty());
  EXPECT_EQ(LocalSize(header), library.header.size());
  EXPECT_EQ(LocalSize(bits), library.pixels.size());
  EXPECT_EQ(memcmp(header, library.header.data(), library.header.size()), 0);
  EXPECT_EQ(LocalFree(header), nullptr);
  EXPECT_EQ(LocalFree(bits), nullptr);
}

// Wine takes its ANSI code page from the locale it starts in; the test runs
// in one whose code page is 1252, where "é" is the single byte 0xE9.
TEST_F(WindowsModuleTest, NonAsciiFilterUnderASingleByteCodePage) {
  ASSERT_EQ(GetACP(), 1252u);
  std::string folder = ScratchFolder();
  LoadModuleAt(CopyModuleNamed(folder, "velmora"));
  WriteText(folder + "/velmora.cfg", "extensions=*.caf\xE9;*.png\r\n");
  char ansi[80];
  EXPECT_EQ(module.getPluginInfo(2, ansi, sizeof ansi), 12);
  EXPECT_STREQ(ansi, "*.caf\xE9;*.png");
  WCHAR wide[80];
  EXPECT_EQ(module.getPluginInfoW(2, wide, 80), 12);
  EXPECT_EQ(std::wstring(wide), L"*.caf\u00E9;*.png");

  std::vector<unsigned char> header = ReadBytes(CorpusPath("pngsuite/png/basn2c08.png"));
  header.resize(2048);
  UINT_PTR bytes = reinterpret_cast<UINT_PTR>(header.data());
  EXPECT_EQ(module.isSupported("photo.caf\xE9", bytes), 1);
  EXPECT_EQ(module.isSupported("photo.CAF\xC9", bytes), 1);
  EXPECT_EQ(module.isSupported("photo.cafe", bytes), 0);
  EXPECT_EQ(module.isSupportedW(L"photo.caf\u00E9", bytes), 1);
  EXPECT_EQ(module.isSupportedW(L"photo.CAF\u00C9", bytes), 1);
  EXPECT_EQ(module.isSupportedW(L"photo.caf\u0449", bytes), 0);
}

TEST_F(WindowsModuleTest, ConfigurationHeldOpenForWritingCountsAsAbsent) {
  std::string folder = ScratchFolder();
  LoadModuleAt(CopyModuleNamed(folder, "velmora"));
  std::string config = folder + "/velmora.cfg";
  WriteText(config, "extensions=*.png\r\n");
  HANDLE writer = CreateFileA(config.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  char text[80];
  module.getPluginInfo(2, text, sizeof text);
  EXPECT_STREQ(text, "*.*");
  CloseHandle(writer);
  module.getPluginInfo(2, text, sizeof text);
  EXPECT_STREQ(text, "*.png");
}

// A bilevel PNG of width x height in stripes.
std::vector<unsigned char> BilevelPng(uint32_t width, uint32_t height) {
  std::vector<unsigned char> rows;
  size_t rowBytes = (width + 7) / 8;
  for (uint32_t y = 0; y < height; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), rowBytes, static_cast<unsigned char>(y & 1 ? 0xAA : 0x55));
  }
  return PngFile(width, height, 1, 0, rows);
}

// The limits as the README states them: a 64-bit host decodes pictures up
// to 16384 x 16384 pixels, a 32-bit host up to 8192 x 8192, either side up
// to twice that. A picture just over them fails with a result code, from its
// header: the library itself would decode it (ImageMagick 7 takes its area
// limit as the point past which the pixel cache goes to disk).
struct LimitRow {
  int width;
  int height;
  bool decodes;
};

TEST_F(WindowsModuleTest, PicturesOverTheLimitsFail) {
  const bool wide = sizeof(void*) == 8;
  int side = wide ? 16384 : 8192;
  // The last: what a 64-bit host decodes, which a 32-bit one refuses.
  const LimitRow rows[] = {
      {side, side, true},
      {side + 1, side, false},
      {side, side + 1, false},
      {2 * side + 1, 16, false},
      {2 * side, 2 * side, false},
  };
  for (const LimitRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
    Dib dib = DecodeMemory(module, BilevelPng(row.width, row.height));
    if (row.decodes) {
      ASSERT_EQ(dib.result, kResultSuccess);
      EXPECT_EQ(dib.layout.width, row.width);
      EXPECT_EQ(abs(dib.layout.height), row.height);
    } else {
      EXPECT_EQ(dib.result, kResultFileReadError);
    }
  }
}

// A 32-bit host opens a phone's full-size photo, as a 64-bit host does: the
// pixel block is the one the native library makes of the same file, in
// either build. Each picture's pixels, the library's copy of them and the
// two blocks never need the address space all at once.
TEST_F(WindowsModuleTest, TodaysPhotosDecodeInBothBuilds) {
  for (const char* name : {"photo-48mp.jpg", "photo-60mp.jpg", "photo-60mp.png"}) {
    SCOPED_TRACE(name);
    std::string path = FixturePath(std::string("formats/") + name);
    unsigned long long size = 0;
    unsigned crc = 0;
    FILE* rows = fopen((path + ".rows").c_str(), "r");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(fscanf(rows, "%llu %x", &size, &crc), 2);
    fclose(rows);
    Dib dib = DecodeFile(module, path);
    ASSERT_EQ(dib.result, kResultSuccess);
    EXPECT_EQ(dib.pixels.size(), size);
    EXPECT_EQ(Crc32(dib.pixels), crc);
  }
}

LONG WINAPI HostCrashHandler(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

TEST_F(WindowsModuleTest, HostKeepsItsCrashHandler) {
  LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(HostCrashHandler);
  Dib dib = DecodeMemory(module, ReadBytes(CorpusPath("pngsuite/png/basn2c08.png")));
  EXPECT_EQ(dib.result, kResultSuccess);
  EXPECT_EQ(SetUnhandledExceptionFilter(before), &HostCrashHandler);
}

}  // namespace
