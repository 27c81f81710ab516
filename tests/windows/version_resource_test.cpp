// The version resource of the built DLL, read back as a file's properties
// page reads it: the numbers and texts that CMakeLists.txt gives.
#include <windows.h>

#include "support/test_host.h"

namespace {

// One expected text: the key under which the resource files it, and the value it must hold.
struct TextRow {
  const wchar_t* name;
  std::string text;
};

TEST(VersionResourceTest, DllCarriesTheProjectVersionAndItsMaker) {
  std::basic_string<WCHAR> path = Wide(ModulePath());
  DWORD ignored = 0;
  // The second argument is a leftover that the call sets to zero. A size of 0 means the file has
  // no version resource or can't be read, so the test stops there.
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<unsigned char> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // VerQueryValueW hands back pointers into `data`, not copies, so the buffer must outlive `fixed`
  // and each `text` below.
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  // Major sits in the high half and minor in the low: 2.3 gives 0x00020003.
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(VELMORA_VERSION_MAJOR << 16 | VELMORA_VERSION_MINOR));
  // Patch 5 gives 0x00050000, so the fourth number of the version must be 0.
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(VELMORA_VERSION_PATCH << 16));
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  const TextRow rows[] = {
      {L"FileVersion", VELMORA_VERSION},
      {L"ProductVersion", VELMORA_VERSION},
      {L"ProductName", "velmora"},
      {L"FileDescription", VELMORA_DESCRIPTION},
      {L"LegalCopyright", VELMORA_COPYRIGHT},
      {L"CompanyName", VELMORA_AUTHORS},
      {L"OriginalFilename", BaseName(ModulePath())},
  };
  for (const TextRow& row : rows) {
    SCOPED_TRACE(std::string(row.name, row.name + wcslen(row.name)));
    // The middle part names a string table by language and code page in hex. Texts filed under
    // another pair fail at the lookup.
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + row.name;
    WCHAR* text = nullptr;
    length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(std::basic_string<WCHAR>(text), Wide(row.text));
  }
}

}  // namespace
