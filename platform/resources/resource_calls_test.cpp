// The module and resource calls of the kernel layer against the libraries
// the build puts beside the tests: VELM0009.DLL and ZLW32.DLL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/langdrv/zlw32_types.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/kernel/resource_image.h"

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

// A library opened as a data file answers from the image in its file
// without running any of it, and a damaged file never reads outside itself.
class DataFileLibrary : public ::testing::Test {
 protected:
  // The library's file, as the loader found it.
  static std::string LibraryPath() {
    HMODULE loaded = LoadLibraryA("velm0009");
    char name[1024] = {};
    GetModuleFileNameA(loaded, name, sizeof name);
    FreeLibrary(loaded);
    return name;
  }
  static std::string ReadAll(const std::string &windowsName) {
    HMODULE data = LoadLibraryExA(windowsName.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE(data, nullptr);
    char text[64] = {};
    LoadStringA(data, 20070, text, sizeof text);
    FreeLibrary(data);
    return text;
  }
};

TEST_F(DataFileLibrary, ResourcesComeFromTheFileAndNoCodeIsFound) {
  HMODULE data = LoadLibraryExA(LibraryPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  char text[64] = {};
  EXPECT_EQ(LoadStringA(data, 20070, text, sizeof text), 7);
  EXPECT_STREQ(text, "Velmora");
  EXPECT_NE(FindResourceA(data, MAKEINTRESOURCEA(610), RT_BITMAP), nullptr);
  EXPECT_EQ(GetProcAddress(data, RESOURCE_IMAGE_SYMBOL), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  // The same library loaded for its code is another module.
  HMODULE loaded = LoadLibraryA("velm0009");
  EXPECT_NE(loaded, data);
  EXPECT_NE(GetProcAddress(loaded, RESOURCE_IMAGE_SYMBOL), nullptr);
  FreeLibrary(loaded);
  EXPECT_TRUE(FreeLibrary(data));
}

TEST_F(DataFileLibrary, DamagedFilesAnswerNothingOrTheirOwnBytes) {
  const std::string path = LibraryPath();
  std::string linuxPath = path;
  if (linuxPath.size() > 1 && linuxPath[1] == ':') linuxPath = linuxPath.substr(2);
  std::replace(linuxPath.begin(), linuxPath.end(), '\\', '/');
  std::ifstream in(linuxPath, std::ios::binary);
  const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(original.size(), 64u);
  const std::string copy = ::testing::TempDir() + "velmdata.dll";
  uint32_t seed = 114;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int round = 0; round < 200; ++round) {
    std::string bytes = original;
    // The ELF headers and tables lie at the start and the end of the file.
    for (int edit = 0, edits = 1 + next() % 8; edit < edits; ++edit) {
      const size_t region = next() % 2 ? next() % 4096 : bytes.size() - 1 - next() % 4096;
      bytes[region % bytes.size()] = static_cast<char>(next());
    }
    if (round % 10 == 0) bytes.resize(next() % bytes.size());
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << bytes;
    const std::string text = ReadAll(copy.substr(0, 1) == "/" ? "C:" + copy : copy);
    // The headers lead to the whole image or to none of it.
    EXPECT_TRUE(text.empty() || text == "Velmora") << round << ": " << text;
  }
  std::remove(copy.c_str());
}
