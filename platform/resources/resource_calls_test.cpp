// The module and resource calls of the kernel layer against the libraries
// the build puts beside the tests: VELM0009.DLL and ZLW32.DLL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/langdrv/zlw32_types.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/resource.h"

namespace {

class ResourceCalls : public ::testing::Test {
 protected:
  void SetUp() override { library = LoadLibraryA("velm0009"); ASSERT_NE(library, nullptr); }
  void TearDown() override { FreeLibrary(library); }
  HMODULE library = nullptr;
};

TEST_F(ResourceCalls, LoadStringCopiesAndCuts) {
  char buffer[64];
  EXPECT_EQ(LoadStringA(library, 20070, buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "Velmora");
  EXPECT_EQ(LoadStringA(library, 20070, buffer, 4), 3);
  EXPECT_STREQ(buffer, "Vel");
  EXPECT_EQ(LoadStringA(library, 20070, buffer, 1), 0);
  EXPECT_STREQ(buffer, "");
  SetLastError(0);
  EXPECT_EQ(LoadStringA(library, 20161, buffer, sizeof buffer), 0);  // a gap in a block
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadStringA(library, 1, buffer, sizeof buffer), 0);  // no block at all
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(LoadStringA(library, 20070, nullptr, 10), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(ResourceCalls, FindLoadLockAndSize) {
  HRSRC bitmap = FindResourceA(library, MAKEINTRESOURCEA(610), RT_BITMAP);
  ASSERT_NE(bitmap, nullptr);
  auto *dib = static_cast<const BYTE *>(LockResource(LoadResource(library, bitmap)));
  ASSERT_NE(dib, nullptr);
  DWORD headerSize;
  std::memcpy(&headerSize, dib, 4);
  EXPECT_EQ(headerSize, 40u);  // the DIB's BITMAPINFOHEADER, no file header
  EXPECT_EQ(SizeofResource(library, bitmap), 40u + 16 * 16 * 3);
  EXPECT_EQ(FindResourceA(library, "#610", RT_BITMAP), bitmap);
  EXPECT_FALSE(FreeResource(LoadResource(library, bitmap)));

  SetLastError(0);
  EXPECT_EQ(FindResourceA(library, MAKEINTRESOURCEA(619), RT_BITMAP), nullptr);  // a bitmap id the library lacks
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  // Type 19 (the old plug-and-play data) is a type no library of ours holds.
  EXPECT_EQ(FindResourceA(library, MAKEINTRESOURCEA(610), MAKEINTRESOURCEA(19)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(610), RT_BITMAP), nullptr);  // the program has none
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
  int local = 0;
  EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(&local), MAKEINTRESOURCEA(610), RT_BITMAP), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// A library's resource image is found once per load: after a FreeLibrary the
// old handle must fail, and whatever is loaded next (again the same library,
// or one without resources) reads its own image, never the freed one's.
TEST(ResourceImage, EachLoadOfALibraryReadsItsOwnImage) {
  char buffer[64];
  struct Case {
    const char *library;
    int length;  // of string 20070; 0: the library holds no resources
    DWORD error;
  };
  const Case cases[] = {{"velm0009", 7, 0}, {"velm0009", 7, 0}, {"zlw32", 0, ERROR_RESOURCE_DATA_NOT_FOUND},
                        {"velm0009", 7, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.library);
    HMODULE library = LoadLibraryA(c.library);
    ASSERT_NE(library, nullptr);
    SetLastError(0);
    EXPECT_EQ(LoadStringA(library, 20070, buffer, sizeof buffer), c.length);
    EXPECT_STREQ(buffer, c.length ? "Velmora" : "");
    EXPECT_EQ(GetLastError(), c.error);
    ASSERT_TRUE(FreeLibrary(library));
    EXPECT_EQ(LoadStringA(library, 20070, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  }
}

TEST(ModuleCalls, LoadCountAndLookUp) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("NOSUCH.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(GetModuleHandleA("ZLW32.DLL"), nullptr);

  HMODULE first = LoadLibraryA("zlw32.dll");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LoadLibraryA("ZLW32"), first);  // loaded once, counted twice
  EXPECT_EQ(GetModuleHandleA("Zlw32.Dll"), first);

  FARPROC byName = GetProcAddress(first, "ZL_InitClient");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(GetProcAddress(first, MAKEINTRESOURCEA(kZLInitClient)), byName);
  EXPECT_EQ(GetProcAddress(first, MAKEINTRESOURCEA(999)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(first, "NoSuchFunction"), nullptr);

  char path[1024];
  DWORD length = GetModuleFileNameA(first, path, sizeof path);
  EXPECT_EQ(std::string(path).substr(std::string(path).rfind('\\')), "\\ZLW32.DLL");  // a Windows name
  EXPECT_EQ(length, std::strlen(path));
  char small[5];
  EXPECT_EQ(GetModuleFileNameA(first, small, sizeof small), 5u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::strlen(small), 4u);
  EXPECT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
  EXPECT_NE(std::strstr(path, "resource_calls_tests"), nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleA(nullptr));

  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(GetModuleHandleA("ZLW32.DLL"), first);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(GetModuleHandleA("ZLW32.DLL"), nullptr);
  EXPECT_FALSE(FreeLibrary(first));  // stale handle
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
