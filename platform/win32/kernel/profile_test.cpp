/*
 * Runs the profile functions against real files in a temporary folder and checks the strings,
 * lengths and last errors they return and the bytes and inodes they leave on disk. The fixture
 * writes a known file before each test, and most reads go through one helper that also keeps the
 * returned length. The cache tests share one order of steps: set the file or folder up, set its
 * stamps back and wait, read twice, change something, then read again. Without the set-back stamps
 * and the wait the reads would not be kept, and those tests would prove nothing about the cache.
 */
#include "platform/win32/kernel/profile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_functions.h"

namespace {

// The section name occurs twice in different case, so 999 shows up as a value only if a lookup
// passes over the first section. The blank line before the second header matters too: an added key
// has to land above it.
const char kFixture[] =
    "; settings\r\n"
    "[Desktop]\r\n"
    "Position = 10 20 30 40\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Mixed = \"unbalanced'\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "; a comment, not a key\r\n"
    "\r\n"
    "[desktop]\r\n"
    "Position=999\r\n"
    "[ Other Section ]\r\n"
    "key=value\r\n";

// Members are built in the order they stand, after the base classes, so tmp exists when ini is
// worked out from it. GoogleTest makes a new object for each test, so no file or returned length
// carries over from one to the next.
class ProfileTest : public ::testing::Test, public DriveMapFixture {
 protected:
  void SetUp() override { tmp.write("velmo.ini", kFixture); }

  // Reads one value or list through a buffer of the given size and leaves the function's result in
  // `returned` for a later check. A null `file` means the fixture's file.
  std::string Get(const char *section, const char *key, const char *fallback = "dflt", DWORD size = 256,
                  const char *file = nullptr) {
    // The filler makes an unwritten byte visible: a list that lacks its last NUL would end in '#'.
    std::string buffer(size, '#');
    DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, file ? file : ini.c_str());
    returned = n;
    // The returned length leaves out the final NUL. For a list, where a null section or key was
    // passed, one more character is taken so that the comparison covers the NUL that ends the
    // list.
    return buffer.substr(0, n + ((section && key) ? 0 : 1));
  }

  // Reads the bytes from disk without the profile functions, so line ends, comments and blank
  // lines can be compared exactly.
  std::string Text() { return TempDir::read(tmp / "velmo.ini"); }

  TempDir tmp;
  std::string ini = WindowsName(tmp / "velmo.ini");
  DWORD returned = 0;
};

TEST_F(ProfileTest, ReadsValuesTheWindowsWay) {
  // An entry that exists but is empty, with or without "=", gives an empty string and not the
  // default. A comment line is no entry, so asking for its text as a key gives the default. Quotes
  // go after the outer blanks are trimmed, which is why the blanks inside "  spaced  " stay.
  struct Case {
    const char *section, *key, *fallback;
    std::string value;
  } cases[] = {
    {"desktop", "position", "dflt", "10 20 30 40"},
    {"DESKTOP", "QUOTED", "dflt", "  spaced  "},
    {"Desktop", "Single", "dflt", "x"},
    {"Desktop", "Mixed", "dflt", "\"unbalanced'"},
    {"Desktop", "Empty", "dflt", ""},
    {"Desktop", "NoEquals", "dflt", ""},
    {"Desktop", "; a comment, not a key", "dflt", "dflt"},
    {"Desktop", "Missing", "dflt", "dflt"},
    {"Desktop", "Missing", "trailing   ", "trailing"},
    {"Desktop", "Missing", nullptr, ""},
    {"Other Section", "KEY", "dflt", "value"},
    {"Absent", "key", "dflt", "dflt"},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(Get(k.section, k.key, k.fallback), k.value) << k.section << "/" << k.key;
    EXPECT_EQ(returned, k.value.size()) << k.section << "/" << k.key;
  }
  // Five bytes hold four characters and the NUL, so "10 20 30 40" is cut to "10 2".
  EXPECT_EQ(Get("Desktop", "Position", "", 5), "10 2");
  EXPECT_EQ(returned, 4u) << "a cut value returns nSize - 1";
  // A size of 0 returns before the buffer is touched, so a null buffer is allowed here.
  EXPECT_EQ(GetPrivateProfileStringA("Desktop", "Position", "", nullptr, 0, ini.c_str()), 0u);
  std::string missingFile = WindowsName(tmp / "none.ini");
  char buffer[16];
  // A missing file reads as one without sections, so the default comes back, with its 8 characters
  // as the length.
  EXPECT_EQ(GetPrivateProfileStringA("a", "b", "fallback", buffer, sizeof buffer, missingFile.c_str()), 8u);
  EXPECT_STREQ(buffer, "fallback");
}

TEST_F(ProfileTest, ListsSectionsAndKeys) {
  using namespace std::string_literals;
  // Both spellings are listed because section names are not merged, although a lookup finds only
  // the first. The s suffix keeps the NULs inside the literal; a plain C string would end at the
  // first one.
  EXPECT_EQ(Get(nullptr, nullptr), "Desktop\0desktop\0Other Section\0\0"s);
  // Each name counts with its NUL: 8 + 8 + 14 = 30. The NUL that ends the list is not counted.
  EXPECT_EQ(returned, 30u);
  char cut[10];
  // The list needs 31 bytes and has 10. The first 8, "Desktop" and its NUL, are copied and the
  // last two bytes become NULs.
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", cut, sizeof cut, ini.c_str()), 8u)
      << "a cut list returns nSize - 2";
  EXPECT_EQ(std::string(cut, sizeof cut), "Desktop\0\0\0"s) << "and ends with two NULs";
  // The keys come from the first section alone, so Position is there once.
  EXPECT_EQ(Get("DESKTOP", nullptr), "Position\0Quoted\0Single\0Mixed\0Empty\0NoEquals\0\0"s);
  EXPECT_EQ(Get("Absent", nullptr), "\0"s);
  EXPECT_EQ(returned, 0u);

  char buffer[128];
  DWORD n = GetPrivateProfileSectionA("desktop", buffer, sizeof buffer, ini.c_str());
  // Blanks around the key and the value are dropped here too, but the quotes stay, unlike in a
  // read of the single value. A line without "=" is listed without one.
  EXPECT_EQ(std::string(buffer, n + 1),
            "Position=10 20 30 40\0Quoted=\"  spaced  \"\0Single='x'\0Mixed=\"unbalanced'\0Empty=\0NoEquals\0\0"s);
  n = GetPrivateProfileSectionNamesA(buffer, sizeof buffer, ini.c_str());
  EXPECT_EQ(std::string(buffer, n + 1), "Desktop\0desktop\0Other Section\0\0"s);
}

// The default is 5 throughout, which tells "no value" from "no number": the empty f and the
// missing key give 5, while e has text without leading digits and gives 0. For c, 1 * 16 + 15 =
// 31; for b, 1 taken from zero in unsigned arithmetic is 0xFFFFFFFF.
TEST_F(ProfileTest, ReadsIntegers) {
  std::string text = "[N]\r\na=42\r\nb=-1\r\nc=0x1F\r\nd=12abc\r\ne=abc\r\nf=\r\ng= 7 \r\n";
  tmp.write("n.ini", text);
  std::string file = WindowsName(tmp / "n.ini");
  struct Case {
    const char *key;
    UINT value;
  } cases[] = {{"a", 42}, {"b", 0xFFFFFFFF}, {"c", 31}, {"d", 12}, {"e", 0}, {"f", 5}, {"g", 7}, {"missing", 5}};
  for (const Case &k : cases) EXPECT_EQ(GetPrivateProfileIntA("N", k.key, 5, file.c_str()), k.value) << k.key;
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFile) {
  ASSERT_TRUE(WritePrivateProfileStringA("DESKTOP", "position", "1 2 3 4", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Desktop", "Added", "new", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Desktop", "Single", nullptr, ini.c_str()));
  // This takes away both sections of the name with all their lines, comment and blank line
  // included, so the three edits above leave no trace in the expected text.
  ASSERT_TRUE(WritePrivateProfileStringA("desktop", nullptr, nullptr, ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Fonts", "1", "Arial,10", ini.c_str()));
  EXPECT_EQ(Text(),
            "; settings\r\n"
            "[ Other Section ]\r\n"
            "key=value\r\n"
            "\r\n"
            "[Fonts]\r\n"
            "1=Arial,10\r\n")
      << "a NULL key deletes every section of the name";

  // Starts again from the fixture, so that the same three edits can be seen without the deletion
  // of the section.
  tmp.write("velmo.ini", kFixture);
  // The whole line is replaced, so the key takes the spelling of this call and the blanks around
  // "=" go.
  ASSERT_TRUE(WritePrivateProfileStringA("DESKTOP", "position", "1 2 3 4", ini.c_str()));
  // The new line goes after the section's last line that is not blank. Here that is the comment,
  // so the blank line still parts the two sections.
  ASSERT_TRUE(WritePrivateProfileStringA("Desktop", "Added", "new", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Desktop", "Single", nullptr, ini.c_str()));
  EXPECT_EQ(Text(),
            "; settings\r\n"
            "[Desktop]\r\n"
            "position=1 2 3 4\r\n"
            "Quoted=\"  spaced  \"\r\n"
            "Mixed = \"unbalanced'\r\n"
            "Empty=\r\n"
            "NoEquals\r\n"
            "; a comment, not a key\r\n"
            "Added=new\r\n"
            "\r\n"
            "[desktop]\r\n"
            "Position=999\r\n"
            "[ Other Section ]\r\n"
            "key=value\r\n");
  EXPECT_EQ(Get("Desktop", "Added"), "new") << "visible to the next read";
}

TEST_F(ProfileTest, KeepsTheFilesLineEndsAndReplacesSections) {
  tmp.write("unix.ini", "[A]\nx=1\ny=2\n\n[B]\nz=3\n");
  std::string file = WindowsName(tmp / "unix.ini");
  // The literal's own closing NUL follows the written one and makes the double NUL that ends the
  // list. Only the lines up to the last one that is not blank are replaced, which keeps the empty
  // line before [B].
  ASSERT_TRUE(WritePrivateProfileSectionA("a", "p=1\0q=2\0", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileSectionA("C", "r=3\0", file.c_str()));
  EXPECT_EQ(TempDir::read(tmp / "unix.ini"), "[A]\np=1\nq=2\n\n[B]\nz=3\n\n[C]\nr=3\n");
  // The blank line after z=3 belongs to [B] and goes with it; the one before [B] belongs to [A]
  // and stays.
  ASSERT_TRUE(WritePrivateProfileSectionA("B", nullptr, file.c_str()));
  EXPECT_EQ(TempDir::read(tmp / "unix.ini"), "[A]\np=1\nq=2\n\n[C]\nr=3\n");
}

TEST_F(ProfileTest, PlacesBareNamesInTheWindowsDirectory) {
  ScopedEnv settings("VELMORA_SETTINGS_DIR", (tmp / "settings").c_str());
  ASSERT_TRUE(WritePrivateProfileStringA("CommandSettings", "PATH", "C:\\apps", "VELMOSRV.INI"));
  // A file made from nothing gets CRLF line ends, as there are none to take over.
  EXPECT_EQ(TempDir::read(tmp / "settings/VELMOSRV.INI"), "[CommandSettings]\r\nPATH=C:\\apps\r\n");
  char buffer[32];
  // The file name is given in another case than the one it was written under and must still lead
  // to the same file.
  EXPECT_EQ(GetPrivateProfileStringA("commandsettings", "path", "", buffer, sizeof buffer, "velmosrv.ini"), 7u);
  EXPECT_STREQ(buffer, "C:\\apps");
}

// The start-up names the user's settings file by its full name; the first
// write makes the missing settings folder, private, whether the name is
// bare or full.
TEST_F(ProfileTest, TheFirstWriteMakesTheSettingsFolder) {
  for (const bool bare : {false, true}) {
    const std::string folder = tmp / (bare ? "bare/config/velmora" : "full/config/velmora");
    ScopedEnv settings("VELMORA_SETTINGS_DIR", folder.c_str());
    // To have its folder made, a full name must be the settings directory followed by one
    // separator and a file name, with no further folder between them.
    const std::string name = bare ? "VELMO.INI" : WindowsName(tmp / (bare ? "bare" : "full")) + "\\config\\velmora\\VELMO.INI";
    ASSERT_TRUE(WritePrivateProfileStringA("RecentFiles", "File1", "C:\\a.js", name.c_str())) << name;
    EXPECT_EQ(TempDir::read(folder + "/VELMO.INI"), "[RecentFiles]\r\nFile1=C:\\a.js\r\n") << name;
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << name;
  }
  // A full name in a missing folder elsewhere makes nothing.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", (WindowsName(tmp.path()) + "\\none\\p.ini").c_str()));
  struct stat info {};
  EXPECT_NE(stat((tmp / "none").c_str(), &info), 0);
}

// Start-up reads one file under one name many times, so the full form of a
// rooted name is kept; a name whose meaning depends on the settings or the
// current directory must still find the file of the moment.
TEST_F(ProfileTest, ANameFindsTheFileItNamesNow) {
  for (const char *dir : {"one", "two"}) {
    tmp.write(std::string(dir) + "/sub/p.ini", std::string("[S]\r\nk=") + dir + "\r\n");
    tmp.write(std::string(dir) + "/VELMO.INI", std::string("[S]\r\nk=bare ") + dir + "\r\n");
  }
  // The third round goes back to the first folder: a form kept for the relative or the bare name
  // would show the value of the round before.
  for (const char *dir : {"one", "two", "one"}) {
    ASSERT_TRUE(SetCurrentDirectoryA(WindowsName(tmp / dir).c_str()));
    ScopedEnv settings("VELMORA_SETTINGS_DIR", (tmp / dir).c_str());
    EXPECT_EQ(Get("S", "k", "dflt", 256, "sub\\p.ini"), dir);
    EXPECT_EQ(Get("S", "k", "dflt", 256, "velmo.ini"), std::string("bare ") + dir);
    EXPECT_EQ(Get("S", "k", "dflt", 256, WindowsName(tmp / (std::string(dir) + "/sub/p.ini")).c_str()), dir);
  }
}

TEST_F(ProfileTest, ReplacesTheFileAtomicallyAndHonoursReadOnlyFiles) {
  ASSERT_TRUE(WritePrivateProfileStringA("Desktop", "x", "1", ini.c_str()));
  // Counts what the folder holds after a write; the profile itself should be the one visible
  // entry.
  DIR *dir = opendir(tmp.path().c_str());
  int entries = 0;
  while (dirent *entry = readdir(dir))
    if (entry->d_name[0] != '.') ++entries;
  closedir(dir);
  EXPECT_EQ(entries, 1) << "no temporary twin is left behind";

  // Replacing a file by a rename needs write access to its folder, not to the file, so the file's
  // own mode has to be honoured separately.
  chmod((tmp / "velmo.ini").c_str(), 0444);
  EXPECT_FALSE(WritePrivateProfileStringA("Desktop", "x", "2", ini.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Get("Desktop", "x"), "1");
  EXPECT_FALSE(WritePrivateProfileStringA("A", "b", "c", WindowsName(tmp / "no/dir.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // With no section to delete from, the edit reports no change. The call succeeds and nothing is
  // written.
  EXPECT_TRUE(WritePrivateProfileStringA("A", "b", nullptr, WindowsName(tmp / "fresh.ini").c_str()));
  struct stat st;
  EXPECT_NE(stat((tmp / "fresh.ini").c_str(), &st), 0) << "deleting from no file creates none";
}

TEST_F(ProfileTest, AWriteThatChangesNothingLeavesTheFileAlone) {
  ASSERT_TRUE(WritePrivateProfileStringA("Desktop", "x", "1", ini.c_str()));
  struct stat before, after;
  ASSERT_EQ(stat((tmp / "velmo.ini").c_str(), &before), 0);
  // The edit puts an equal line in place of the old one and still reports a change, so the equal
  // text as a whole has to be noticed, either against the cached lines or when the file is
  // updated.
  EXPECT_TRUE(WritePrivateProfileStringA("Desktop", "x", "1", ini.c_str()));
  EXPECT_TRUE(WritePrivateProfileSectionA("Other Section", "key=value\0", ini.c_str()));
  ASSERT_EQ(stat((tmp / "velmo.ini").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "an unchanged file is not replaced";
  EXPECT_TRUE(WritePrivateProfileStringA("Desktop", "x", "2", ini.c_str()));
  ASSERT_EQ(stat((tmp / "velmo.ini").c_str(), &after), 0);
  // The new file exists beside the old one until it takes its place, so the two cannot share an
  // inode number.
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(Get("Desktop", "x"), "2");
}

// A read of a file whose stamps are settled is kept and reused; every way of
// changing the file afterwards must still be seen by the next read.
TEST_F(ProfileTest, ChangesBehindACachedReadAreSeen) {
  const std::string path = tmp / "velmo.ini";
  auto settle = [&] {
    timespec past[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
    // utimensat stamps the change time now; a read trusts it once it is older than a clock tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  };
  // The changes run in this order on one file, each starting from the value the one before left.
  // All the texts are 10 bytes long, so the size gives nothing away. The deletion has to be last,
  // since `settle` needs a file to stamp.
  struct Change {
    const char *what;
    std::function<void()> make;
    std::string expected;
  } changes[] = {
      {"rewritten in place, same size", [&] { tmp.write("velmo.ini", "[S]\r\nk=2\r\n"); }, "2"},
      {"replaced by rename, same size and time",
       [&] {
         tmp.write("velmo.ini.new", "[S]\r\nk=3\r\n");
         // With the modification time set back as well, the inode and the change time, which
         // utimensat cannot set back, are left to tell the new file from the old.
         timespec past[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
         utimensat(AT_FDCWD, (path + ".new").c_str(), past, 0);
         rename((path + ".new").c_str(), path.c_str());
       },
       "3"},
      {"written through the profile functions", [&] { WritePrivateProfileStringA("S", "k", "4", ini.c_str()); }, "4"},
      {"deleted", [&] { unlink(path.c_str()); }, "dflt"},
  };
  tmp.write("velmo.ini", "[S]\r\nk=1\r\n");
  std::string before = "1";
  for (const Change &change : changes) {
    settle();
    // This read fills the cache and the next one is answered from it, so the read after the change
    // meets a kept entry that has to be found stale.
    ASSERT_EQ(Get("S", "k"), before) << change.what;
    ASSERT_EQ(Get("S", "k"), before) << change.what << " (second read, from the cache)";
    change.make();
    EXPECT_EQ(Get("S", "k"), change.expected) << change.what;
    before = change.expected;
  }
}

// A file found missing is remembered while its directory stays unchanged;
// every way of making it afterwards must be seen by the next read.
TEST_F(ProfileTest, AFileMadeAfterAReadFoundItMissingIsSeen) {
  const std::string dir = tmp.path();
  const std::string absent = WindowsName(tmp / "absent.ini");
  TempDir elsewhere;
  // Where the same Windows name leads once its drive is mapped to `elsewhere`.
  elsewhere.write(dir.substr(FindDrive(absent[0])->linuxRoot.size()) + "/absent.ini", "[S]\r\nk=moved\r\n");
  // The file makings add an entry to the folder and so change its stamps. The new drive mapping
  // touches no stamp there; only the count of drive map changes can make the kept miss stale.
  struct Making {
    const char *what;
    std::function<void()> make;
    std::string expected;
  } makings[] = {
      {"written under its own name", [&] { tmp.write("absent.ini", "[S]\r\nk=1\r\n"); }, "1"},
      {"written under another case", [&] { tmp.write("ABSENT.INI", "[S]\r\nk=2\r\n"); }, "2"},
      {"renamed into the directory",
       [&] {
         TempDir other;
         other.write("absent.ini", "[S]\r\nk=3\r\n");
         ASSERT_EQ(rename((other / "absent.ini").c_str(), (tmp / "absent.ini").c_str()), 0);
       },
       "3"},
      {"written through the profile functions", [&] { WritePrivateProfileStringA("S", "k", "4", absent.c_str()); },
       "4"},
      {"its drive mapped to where it exists", [&] { SetDriveRoot(absent[0], elsewhere.path()); }, "moved"},
  };
  for (const Making &making : makings) {
    ResetDriveMap();
    // Both spellings go, as an earlier round may have made either. This has to come before the
    // stamps are set back, because removing an entry stamps the folder anew.
    for (const char *name : {"absent.ini", "ABSENT.INI"}) unlink((tmp / name).c_str());
    // The directory's stamps settle past a clock tick, so the miss is kept.
    timespec past[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), past, 0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    ASSERT_EQ(Get("S", "k", "dflt", 256, absent.c_str()), "dflt") << making.what;
    ASSERT_EQ(Get("S", "k", "dflt", 256, absent.c_str()), "dflt") << making.what << " (second read, kept)";
    making.make();
    EXPECT_EQ(Get("S", "k", "dflt", 256, absent.c_str()), making.expected) << making.what;
  }
  // The last round leaves the drive mapped to `elsewhere`, so the map is put back before the test
  // ends.
  ResetDriveMap();
}

// A file whose folder is missing too is remembered while the deepest folder
// on its way stays unchanged. Every way the path can come to lead to a file
// afterwards must be seen by the next read, through an entry that was there
// all along too: a link to nowhere is no folder and no file until its
// target is made, which stamps only the target's folder; a folder found
// under another case gives way to one made under the very name, which
// stamps only the folder above.
TEST_F(ProfileTest, AFileWhoseFolderWasMissingIsSeenOnceItIsMade) {
  const std::string dir = tmp.path(), windowsDir = WindowsName(dir);
  const std::string inGone = windowsDir + "\\gone\\absent.ini";
  // A bare name lives in the settings folder, made by the first write there.
  ScopedEnv settings("VELMORA_SETTINGS_DIR", (tmp / "gone").c_str());
  // Link targets are made in `other`, outside tmp, so making one leaves the stamps of tmp as they
  // were. A miss kept on those stamps alone would then hide the new file.
  TempDir other, elsewhere;
  // Where the same Windows name leads once its drive is mapped to `elsewhere`.
  elsewhere.write(dir.substr(FindDrive(windowsDir[0])->linuxRoot.size()) + "/gone/absent.ini", "[S]\r\nk=moved\r\n");
  auto link = [&](const std::string &target, const std::string &name) {
    ASSERT_EQ(symlink(target.c_str(), (tmp / name).c_str()), 0);
  };
  // `before` sets the scene ahead of the first read, and `make` brings the file into being after
  // the miss was read twice. Entries with a link or a folder in another case must not be kept as
  // misses at all; for the rest, a change to tmp or to the drive map ends the kept one.
  struct Making {
    const char *what;
    std::string name;
    std::function<void()> before, make;
    std::string expected;
  } makings[] = {
      {"the folder and the file made", inGone, [] {}, [&] { tmp.write("gone/absent.ini", "[S]\r\nk=1\r\n"); }, "1"},
      {"the folders on the way made", windowsDir + "\\gone\\deeper\\absent.ini", [] {},
       [&] { tmp.write("gone/deeper/absent.ini", "[S]\r\nk=2\r\n"); }, "2"},
      {"the folder made under another case", inGone, [] {},
       [&] { tmp.write("GONE/absent.ini", "[S]\r\nk=3\r\n"); }, "3"},
      {"the folder renamed into place", inGone, [] {},
       [&] {
         other.write("made/absent.ini", "[S]\r\nk=4\r\n");
         ASSERT_EQ(rename((other / "made").c_str(), (tmp / "gone").c_str()), 0);
       },
       "4"},
      {"the target of a link made", inGone, [&] { link(other / "target", "gone"); },
       [&] { other.write("target/absent.ini", "[S]\r\nk=5\r\n"); }, "5"},
      {"the target of a link named in another case made", inGone, [&] { link(other / "target", "GONE"); },
       [&] { other.write("target/absent.ini", "[S]\r\nk=6\r\n"); }, "6"},
      {"the target of a link to the file named in another case made", windowsDir + "\\absent.ini",
       [&] { link(other / "absent-target.ini", "ABSENT.INI"); },
       [&] { other.write("absent-target.ini", "[S]\r\nk=7\r\n"); }, "7"},
      {"the folder made under its very name beside one in another case", inGone,
       [&] { tmp.write("Gone/other.ini", ""); }, [&] { tmp.write("gone/absent.ini", "[S]\r\nk=9\r\n"); }, "9"},
      {"written through the profile functions into the settings folder", "absent.ini", [] {},
       [&] { WritePrivateProfileStringA("S", "k", "8", "absent.ini"); }, "8"},
      {"its drive mapped to where it exists", inGone, [] {}, [&] { SetDriveRoot(windowsDir[0], elsewhere.path()); },
       "moved"},
  };
  for (const Making &making : makings) {
    ResetDriveMap();
    // Empties both folders, links included, so no round finds what an earlier one made.
    // `elsewhere` is left alone because its file is written only once.
    for (const std::string &folder : {dir, other.path()})
      for (const auto &entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
    making.before();
    // The folder's stamps settle past a clock tick, so a miss may be kept.
    timespec past[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    // Comes after `before`, whose new entries have just stamped the folder; otherwise the miss
    // would be left unkept for its fresh stamps and not for the entry under test.
    ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), past, 0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const char *name = making.name.c_str();
    ASSERT_EQ(Get("S", "k", "dflt", 256, name), "dflt") << making.what;
    ASSERT_EQ(Get("S", "k", "dflt", 256, name), "dflt") << making.what << " (second read, kept)";
    making.make();
    EXPECT_EQ(Get("S", "k", "dflt", 256, name), making.expected) << making.what;
  }
  ResetDriveMap();
}

// A write after a cached read may be settled from the cache when it would
// change nothing; whatever the file is, it must end as the uncached write
// would have left it.
TEST_F(ProfileTest, AWriteAfterACachedReadLeavesTheFileAsAWriteWithoutTheCache) {
  const std::string path = tmp / "velmo.ini";
  // `sameFile` tells whether the inode must survive the write. Without a final line end the lines
  // joined again differ from the text, so the cache may not settle the write, and the file is
  // replaced to gain the CRLF. A read-only file is not settled from the cache either, so that the
  // write still fails as it should.
  struct Case {
    const char *what, *text;
    mode_t mode;
    const char *changedBehind;  // written by another hand after the read, or null
    const char *key, *value;
    BOOL result;
    DWORD error;
    const char *after;
    bool sameFile;
  } cases[] = {
      {"the value it has", "[S]\r\nk=1\r\n", 0644, nullptr, "k", "1", TRUE, 0, "[S]\r\nk=1\r\n", true},
      {"a key it lacks, deleted", "[S]\r\nk=1\r\n", 0644, nullptr, "absent", nullptr, TRUE, 0, "[S]\r\nk=1\r\n", true},
      {"no line end after the last line", "[S]\r\nk=1", 0644, nullptr, "k", "1", TRUE, 0, "[S]\r\nk=1\r\n", false},
      {"read-only", "[S]\r\nk=1\r\n", 0444, nullptr, "k", "1", FALSE, ERROR_ACCESS_DENIED, "[S]\r\nk=1\r\n", true},
      {"changed after the read", "[S]\r\nk=1\r\n", 0644, "[S]\r\nk=2\r\n", "k", "1", TRUE, 0, "[S]\r\nk=1\r\n",
       false},
  };
  for (const Case &c : cases) {
    // Removing the old file gives each case a new one with its own mode.
    unlink(path.c_str());
    tmp.write("velmo.ini", c.text);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    timespec past[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // the change time settles past a clock tick
    ASSERT_EQ(Get("S", "k"), "1") << c.what;
    if (c.changedBehind) tmp.write("velmo.ini", c.changedBehind);
    // `before` is taken after any change from outside, so the inodes compared show only what the
    // profile write did.
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // Clears the error left by earlier calls, so the code checked below comes from this write.
    SetLastError(0);
    EXPECT_EQ(WritePrivateProfileStringA("S", c.key, c.value, ini.c_str()), c.result) << c.what;
    if (!c.result) {
      EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    EXPECT_EQ(TempDir::read(path), c.after) << c.what;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, c.sameFile) << c.what;
    chmod(path.c_str(), 0644);
  }
}

}  // namespace

namespace {

// Each write reads, edits and replaces the whole file, so two writers that overlapped without a
// lock would drop each other's keys. Four threads add 25 keys of their own each, and all 100 must
// be there at the end.
TEST_F(ProfileTest, ConcurrentWritersLoseNothingAndReadersSeeWholeFiles) {
  // The two values have the same length but share no letter, so a mix of two writes equals
  // neither.
  const std::string big(20000, 'A'), other(20000, 'B');
  ASSERT_TRUE(WritePrivateProfileStringA("S", "big", big.c_str(), ini.c_str()));
  std::atomic<bool> torn{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
        EXPECT_TRUE(WritePrivateProfileStringA("S", key.c_str(), "v", ini.c_str()));
        EXPECT_TRUE(WritePrivateProfileStringA("S", "big", (i % 2 ? big : other).c_str(), ini.c_str()));
      }
    });
  threads.emplace_back([&] {
    // Larger than the 20000 characters of a value, so a short result cannot come from the cut.
    std::string buffer(30000, '\0');
    for (int i = 0; i < 200; ++i) {
      // The empty default makes a missing file or key count as torn too, as it equals neither
      // value.
      DWORD n = GetPrivateProfileStringA("S", "big", "", buffer.data(), 30000, ini.c_str());
      std::string value = buffer.substr(0, n);
      if (value != big && value != other) torn = true;
    }
  });
  for (std::thread &thread : threads) thread.join();
  EXPECT_FALSE(torn);
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 25; ++i) {
      std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
      // A key that was lost would read as the default "dflt".
      EXPECT_EQ(Get("S", key.c_str()), "v") << key;
    }
}

}  // namespace
