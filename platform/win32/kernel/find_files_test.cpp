/*
 * Tests directory searches end to end on a temporary tree, along with the wildcard matching and
 * short names they rest on. The first two tests call the matcher and the name maker directly. The
 * rest use a fixture whose Find helper runs a whole search, from FindFirstFileA to FindClose, and
 * returns the names in the order they arrive. Tests about errors during a search, handles or file
 * facts call the API themselves, since they need the handle or the find data.
 */
#include "platform/win32/kernel/find_files.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/short_name.h"
#include "platform/win32/kernel/wildcard.h"

namespace {

// Covers the cases where Windows differs from plain globbing: *.* also takes names without a dot,
// *. takes just those, and a ? may match nothing at the end of a name or before a dot. Case is
// ignored beyond ASCII too.
TEST(Wildcard, MatchesTheWindowsWay) {
  struct Case {
    const char *pattern, *name;
    bool match;
  } cases[] = {
    {"*.*", "README", true},      {"*.*", "a.b.c", true},        {"*", ".hidden", true},
    {"*.", "README", true},       {"*.", "a.txt", false},        {"*.txt", "a.TXT", true},
    {"*.txt", "a.b.txt", true},   {"*.txt", "a.txt.bak", false}, {"*.txt", "atxt", false},
    {"a?", "a", true},            {"a?", "ab", true},            {"a?", "abc", false},
    {"a???.js", "ab.js", true},   {"a???.js", "abcde.js", false}, {"?.js", ".js", true},
    {"a*b", "axxb", true},        {"a*b", "axxbc", false},       {"README.", "readme", true},
    {"x.?", "x", true},           {"x.?", "x.c", true},          {"x.?", "x.cc", false},
    {"\xe9t\xe9.txt", "\xc9T\xc9.TXT", true},
  };
  for (const Case &k : cases) EXPECT_EQ(MatchesFindPattern(k.pattern, k.name), k.match) << k.pattern << " " << k.name;
}

// Results stand at the positions of their inputs, empty where the name is already 8.3. Program
// Data gets ~1 although it is listed second. Inner dots are dropped and the extension is cut to
// three characters, so x.y.z.text becomes XYZ~1.TEX.
TEST(ShortName, DerivesAlternateNamesTheWindowsWay) {
  std::vector<std::string> names = {"Program Files", "Program Data", "readme.txt", "Long Name.html",
                                    ".profile", "a+b=c.d;e", "PROGRA~3", "x.y.z.text"};
  std::vector<std::string> alternates = AlternateNames(names);
  std::vector<std::string> expected = {"PROGRA~2", "PROGRA~1", "", "LONGNA~1.HTM",
                                       "PROFIL~1", "A_B_C~1.D_E", "", "XYZ~1.TEX"};
  EXPECT_EQ(alternates, expected);
  EXPECT_TRUE(IsShortName("A.B"));
  EXPECT_FALSE(IsShortName("a b.c"));
  EXPECT_FALSE(IsShortName("toolongname.c"));
}

class FindFilesTest : public ::testing::Test, public DriveMapFixture {
 protected:
  // The names mix upper and lower case, a leading dot, a missing extension and a long name. sub
  // holds a file so that a listing would show it if searches went into subdirectories.
  void SetUp() override {
    tmp.write("dir/alpha.txt", "12345");
    tmp.write("dir/Beta.TXT", "");
    tmp.write("dir/gamma", "");
    tmp.write("dir/.hidden", "");
    tmp.write("dir/Long File Name.html", "");
    tmp.write("dir/sub/inner.txt", "");
    dir = WindowsName(tmp / "dir");
  }

  // The names (and alternate names) a search hands out, in order.
  std::vector<std::string> Find(const std::string &pattern, DWORD *error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
      if (error) *error = GetLastError();
      return names;
    }
    // FindFirstFileA has already filled data with the first entry, so it is recorded before
    // FindNextFileA is called.
    do {
      std::string name = data.cFileName;
      if (data.cAlternateFileName[0]) name += std::string("|") + data.cAlternateFileName;
      names.push_back(name);
    } while (FindNextFileA(search, &data));
    // Makes sure the loop stopped at the end of the list and not on some other failure.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return names;
  }

  TempDir tmp;
  std::string dir;
};

TEST_F(FindFilesTest, ListsMatchesInNameOrderWithDotEntries) {
  using V = std::vector<std::string>;
  // Beta.TXT stands between alpha.txt and gamma, which a case-sensitive sort would not give. Names
  // that are not 8.3 carry their short name after the bar.
  EXPECT_EQ(Find(dir + "\\*.*"), (V{".", "..", ".hidden|HIDDEN~1", "alpha.txt", "Beta.TXT", "gamma",
                                    "Long File Name.html|LONGFI~1.HTM", "sub"}));
  EXPECT_EQ(Find(dir + "\\*.txt"), (V{"alpha.txt", "Beta.TXT"}));
  EXPECT_EQ(Find(dir + "\\*.htm"), (V{"Long File Name.html|LONGFI~1.HTM"})) << "matched by the 8.3 name";
  EXPECT_EQ(Find(dir + "\\*."), (V{".", "..", ".hidden|HIDDEN~1", "gamma", "sub"})) << ".hidden by its 8.3 name";
  EXPECT_EQ(Find(dir + "\\BETA.txt"), (V{"Beta.TXT"}));
  EXPECT_EQ(Find(dir + "\\LONGFI~1.HTM"), (V{"Long File Name.html|LONGFI~1.HTM"}));
  EXPECT_EQ(Find(dir + "\\long file name.HTML"), (V{"Long File Name.html|LONGFI~1.HTM"})) << "a long name keeps its 8.3 name";
  EXPECT_EQ(Find(dir + "\\.HIDDEN"), (V{".hidden|HIDDEN~1"}));
  EXPECT_EQ(Find(dir + "\\Alpha.TXT"), (V{"alpha.txt"})) << "an 8.3 name has none";
  // Without a trailing backslash the last part of the path is the pattern, so the parent directory
  // is searched for dir itself.
  EXPECT_EQ(Find(dir), (V{"dir"})) << "a directory's own entry";
}

// Maps R: straight onto the same directory; as a volume root it has no path components, so the
// list starts with the first real entry.
TEST_F(FindFilesTest, VolumeRootsHaveNoDotEntries) {
  SetDriveRoot('R', tmp / "dir");
  std::vector<std::string> names = Find("R:\\*");
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), ".hidden|HIDDEN~1");
}

TEST_F(FindFilesTest, ReportsAttributesSizeAndTimes) {
  struct Case {
    std::string name;
    DWORD attributes;
    DWORD size;
  } cases[] = {
    {"alpha.txt", FILE_ATTRIBUTE_ARCHIVE, 5},
    {".hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, 0},
    {"sub", FILE_ATTRIBUTE_DIRECTORY, 0},
  };
  for (const Case &k : cases) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((dir + "\\" + k.name).c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << k.name;
    EXPECT_EQ(data.dwFileAttributes, k.attributes) << k.name;
    EXPECT_EQ(data.nFileSizeLow, k.size) << k.name;
    // A nonzero high word is enough to show that a time was filled in, without tying the test to
    // the moment the file was written.
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u) << k.name;
    FindClose(search);
  }
}

// A name ending in a backslash has an empty pattern and counts as file not found, while a missing
// directory gives path not found. The bar character is refused before the directory is looked at.
TEST_F(FindFilesTest, FailsWithTheWindowsErrors) {
  struct Case {
    std::string pattern;
    DWORD error;
  } cases[] = {
    {dir + "\\*.none", ERROR_FILE_NOT_FOUND},
    {dir + "\\missing\\*", ERROR_PATH_NOT_FOUND},
    {dir + "\\", ERROR_FILE_NOT_FOUND},
    {dir + "\\a|b", ERROR_INVALID_NAME},
  };
  for (const Case &k : cases) {
    DWORD error = 0;
    EXPECT_TRUE(Find(k.pattern, &error).empty()) << k.pattern;
    EXPECT_EQ(error, k.error) << k.pattern;
  }
}

// The failed CloseHandle must leave the search alive, which the successful FindClose after it
// proves. After that the handle is unknown to both FindNextFileA and a second FindClose.
TEST_F(FindFilesTest, SearchHandlesAreClosedByFindCloseOnly) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(CloseHandle(search));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(FindClose(search));
  EXPECT_FALSE(FindNextFileA(search, &data)) << "a closed search is gone";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindClose(search));
}

// Beta.TXT is already in the collected list when it is deleted, but its facts are read only when
// its turn comes. That read fails, the entry is passed over, and the search ends as if the list
// were exhausted.
TEST_F(FindFilesTest, SkipsEntriesDeletedDuringTheSearch) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((dir + "\\*.txt").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "alpha.txt");
  ASSERT_EQ(remove((tmp / "dir/Beta.TXT").c_str()), 0);
  EXPECT_FALSE(FindNextFileA(search, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  FindClose(search);
}

}  // namespace
