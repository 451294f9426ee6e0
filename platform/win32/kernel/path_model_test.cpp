/*
 * Checks how Windows names are turned into full names and Linux paths, and how Linux paths are
 * turned back, using real files below a temporary directory. The tests start from the drive map
 * and current directories that the fixture sets up, and build their expected values from the same
 * folders. Some compare only the text that GetFullPathNameA returns; others pass names to
 * ResolvePath and look at the fields of the ResolvedPath or at the last error. Tests that change
 * the current directory or the drive map do so step by step, so the order of their statements
 * matters.
 */
#include "platform/win32/kernel/path_model.h"

#include <unistd.h>

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/kernel/volumes.h"

namespace {

// D: and \\SRV\SHARE map to folders of a temporary directory; D:\Work is the
// current directory, and C:'s current directory is the temporary folder.
class PathModelTest : public ::testing::Test, public DriveMapFixture {
 protected:
  void SetUp() override {
    d = tmp / "d";
    share = tmp / "share";
    tmp.write("d/Work/A.JS", "a");
    tmp.write("d/Work/Mixed Case Name.txt", "m");
    tmp.write("d/Program Files/app.exe", "x");
    tmp.write("share/dir/f.txt", "f");
    SetDriveRoot('D', d);
    SetNetworkShare("SRV", "SHARE", share);
    // The order of the two calls matters: the first gives C: the temporary folder as its
    // directory, and the second makes D: current while C: keeps that folder. The case "C:A.JS"
    // depends on it.
    ASSERT_TRUE(SetCurrentDirectoryA(WindowsName(tmp.path()).c_str()));
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\Work"));
  }

  // Turns a failure into text that carries the error code, so it shows up in the comparison's
  // message. A length that reaches the buffer size means the name did not fit and counts as a
  // failure too.
  std::string Full(const std::string &name) {
    char buffer[MAX_PATH];
    DWORD n = GetFullPathNameA(name.c_str(), sizeof buffer, buffer, nullptr);
    return n > 0 && n < sizeof buffer ? std::string(buffer) : "<failed " + std::to_string(GetLastError()) + ">";
  }

  TempDir tmp;
  std::string d, share;
};

// Names are rewritten as text, and several of them, such as D:\X\A.JS, exist nowhere. In
// D:\Work\..\X\.\A.JS the ".." removes Work and the "." adds nothing. A ".." at the root stays
// there, and the root of a share is \\SRV\SHARE. Dots and blanks at the end of a component go, but
// a final backslash stays.
TEST_F(PathModelTest, MakesFullNamesTheWindowsWay) {
  std::string c = WindowsName(tmp.path());
  struct Case {
    // Reserved names count in either case and with an extension or colon: nul.txt becomes \\.\nul,
    // keeping the case typed. COM10, LPT0 and CONSOLE only resemble them and remain ordinary
    // files.
    std::string name, full;
  } cases[] = {
    {"A.JS", "D:\\Work\\A.JS"},
    {"\\A.JS", "D:\\A.JS"},
    {"C:A.JS", c + "\\A.JS"},
    {"D:x\\y", "D:\\Work\\x\\y"},
    {"D:\\Work\\..\\X\\.\\A.JS", "D:\\X\\A.JS"},
    {"D:\\..\\..", "D:\\"},
    {"D:/Work//A.JS", "D:\\Work\\A.JS"},
    {"D:\\Work\\file.", "D:\\Work\\file"},
    {"D:\\Work\\file. . ", "D:\\Work\\file"},
    {"D:\\dir.\\f", "D:\\dir\\f"},
    {"D:\\Work\\", "D:\\Work\\"},
    {"\\\\SRV\\SHARE\\dir\\..\\..\\f", "\\\\SRV\\SHARE\\f"},
    {"NUL", "\\\\.\\NUL"},
    {"D:\\Work\\nul.txt", "\\\\.\\nul"},
    {"com1", "\\\\.\\com1"},
    {"lpt9:", "\\\\.\\lpt9"},
    {"COM10", "D:\\Work\\COM10"},
    {"LPT0.txt", "D:\\Work\\LPT0.txt"},
    {"CONSOLE", "D:\\Work\\CONSOLE"},
    {"\\\\.\\pipe\\VELMO", "\\\\.\\pipe\\VELMO"},
  };
  for (const Case &k : cases) EXPECT_EQ(Full(k.name), k.full) << k.name;
}

TEST_F(PathModelTest, ResolvesNamesToLinuxPathsWithoutCase) {
  // One pair has an all lower-case member and the other has not, so both choices are covered for a
  // name that matches neither member exactly.
  tmp.write("d/Work/twin.txt", "lower");
  tmp.write("d/Work/Twin.txt", "mixed");
  tmp.write("d/Work/BOTH.TXT", "upper");
  tmp.write("d/Work/Both.txt", "mixed");
  struct Case {
    std::string name, linux;
    bool exists, parentExists, isDirectory;
    // The name at which the walk along the path stopped. For D:\nodir\x that is the missing
    // "nodir", and for D:\Work\A.JS\x it is the file that cannot be entered; a bare root has none.
    std::string linuxName;
  } cases[] = {
    {"d:\\work\\a.js", d + "/Work/A.JS", true, true, false, "A.JS"},
    {"D:\\WORK\\MIXED CASE NAME.TXT", d + "/Work/Mixed Case Name.txt", true, true, false, "Mixed Case Name.txt"},
    {"a.js", d + "/Work/A.JS", true, true, false, "A.JS"},
    {"D:\\", d, true, true, true, ""},
    {"D:\\Work\\missing.txt", d + "/Work/missing.txt", false, true, false, "missing.txt"},
    {"D:\\nodir\\x", d + "/nodir/x", false, false, false, "nodir"},
    {"D:\\Work\\A.JS\\x", d + "/Work/A.JS/x", false, false, false, "A.JS"},
    {"D:\\PROGRA~1\\APP.EXE", d + "/Program Files/app.exe", true, true, false, "app.exe"},
    {"\\\\srv\\share\\DIR\\F.TXT", share + "/dir/f.txt", true, true, false, "f.txt"},
    {"C:" + WindowsName(tmp.path()).substr(2) + "\\D\\WORK", d + "/Work", true, true, true, "Work"},
    // Names typed as they are on disk, beside a twin that differs in case.
    {"D:\\Work\\A.JS", d + "/Work/A.JS", true, true, false, "A.JS"},
    {"D:\\Work", d + "/Work", true, true, true, "Work"},
    {"D:\\Work\\Twin.txt", d + "/Work/Twin.txt", true, true, false, "Twin.txt"},
    {"D:\\Work\\twin.txt", d + "/Work/twin.txt", true, true, false, "twin.txt"},
    {"D:\\Work\\TWIN.TXT", d + "/Work/twin.txt", true, true, false, "twin.txt"},
    // Without a lower-case twin the upper-case one is taken, whatever the
    // directory's order.
    {"D:\\Work\\both.Txt", d + "/Work/BOTH.TXT", true, true, false, "BOTH.TXT"},
    {"\\\\SRV\\SHARE\\dir\\f.txt", share + "/dir/f.txt", true, true, false, "f.txt"},
  };
  for (const Case &k : cases) {
    ResolvedPath path;
    // Missing files must resolve as well: their absence is reported in the fields, not as a
    // failure of the call.
    ASSERT_TRUE(ResolvePath(k.name.c_str(), path)) << k.name;
    EXPECT_EQ(path.linuxPath, k.linux) << k.name;
    EXPECT_EQ(path.exists, k.exists) << k.name;
    EXPECT_EQ(path.parentExists, k.parentExists) << k.name;
    EXPECT_EQ(path.isDirectory, k.isDirectory) << k.name;
    EXPECT_EQ(path.linuxName, k.linuxName) << k.name;
  }
}

TEST_F(PathModelTest, RefusesNamesWindowsRefuses) {
  std::string longName = "D:\\" + std::string(MAX_PATH, 'x');
  std::string longRelative(MAX_PATH - 5, 'y');  // fits alone, not below D:\Work
  struct Case {
    std::string name;
    DWORD error;
  } cases[] = {
    {"", ERROR_PATH_NOT_FOUND},
    {"Q:\\x", ERROR_PATH_NOT_FOUND},
    {"\\\\NOSRV\\S\\x", ERROR_BAD_NETPATH},
    {"\\\\SRV\\NOSHARE\\x", ERROR_BAD_NET_NAME},
    {"\\\\SRV", ERROR_BAD_PATHNAME},
    {"D:\\a<b", ERROR_INVALID_NAME},
    {"D:\\a*b", ERROR_INVALID_NAME},
    {"D:\\a:b", ERROR_INVALID_NAME},
    {longName, ERROR_FILENAME_EXCED_RANGE},
    {longRelative, ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Case &k : cases) {
    ResolvedPath path;
    // Clears the code left by the case before, so that a refusal which sets no error cannot pass
    // on a stale value.
    SetLastError(0);
    EXPECT_FALSE(ResolvePath(k.name.c_str(), path)) << k.name;
    EXPECT_EQ(GetLastError(), k.error) << k.name;
  }
}

TEST_F(PathModelTest, ReservedDeviceNamesAreDevicesInAnyDirectory) {
  ResolvedPath path;
  ASSERT_TRUE(ResolvePath("D:\\Work\\Aux.log", path));
  EXPECT_EQ(path.full.kind, PathKind::Device);
  // The device is given in upper case and without the extension, so Aux.log yields AUX.
  EXPECT_EQ(path.full.device, "AUX");
  ASSERT_TRUE(ResolvePath("\\\\SRV\\SHARE\\NUL", path));
  EXPECT_EQ(path.full.kind, PathKind::File) << "UNC names have no devices";
  ASSERT_TRUE(ResolvePath("\\\\.\\pipe\\VELMO1", path));
  EXPECT_EQ(path.full.kind, PathKind::Pipe);
}

TEST_F(PathModelTest, MapsLinuxPathsBackToTheClosestVolume) {
  // The folder also lies below C:, whose root is the Linux root, as the /usr/bin case shows. The
  // volume with the deepest matching folder has to win.
  EXPECT_EQ(LinuxPathToWindowsName(d + "/Work"), "D:\\Work");
  EXPECT_EQ(LinuxPathToWindowsName(d), "D:\\");
  EXPECT_EQ(LinuxPathToWindowsName(share + "/dir"), "\\\\SRV\\SHARE\\dir");
  EXPECT_EQ(LinuxPathToWindowsName("/usr/bin"), "C:\\usr\\bin");
  EXPECT_EQ(LinuxPathToWindowsName("relative"), std::nullopt);
}

TEST_F(PathModelTest, KeepsACurrentDirectoryPerDrive) {
  char buffer[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(sizeof buffer, buffer), 0u);
  EXPECT_STREQ(buffer, "D:\\Work");
  char cwd[PATH_MAX];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  EXPECT_EQ(std::string(cwd), d + "/Work") << "the process follows the current drive";

  // This also replaces the temporary folder as C:'s own directory, which is why A.JS becomes
  // C:\A.JS below.
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  EXPECT_EQ(Full("D:A.JS"), "D:\\Work\\A.JS") << "D: keeps its directory";
  EXPECT_EQ(Full("A.JS"), "C:\\A.JS");

  ASSERT_TRUE(SetCurrentDirectoryA("\\\\SRV\\SHARE\\dir"));
  ASSERT_GT(GetCurrentDirectoryA(sizeof buffer, buffer), 0u);
  EXPECT_STREQ(buffer, "\\\\SRV\\SHARE\\dir");
  // With a share as the current directory, a leading backslash means the root of the share and not
  // of a drive.
  EXPECT_EQ(Full("\\x"), "\\\\SRV\\SHARE\\x");

  struct Case {
    const char *name;
    DWORD error;
  } failures[] = {
    {"D:\\Work\\A.JS", ERROR_DIRECTORY},
    {"D:\\missing", ERROR_FILE_NOT_FOUND},
    {"D:\\missing\\deeper", ERROR_PATH_NOT_FOUND},
    {"\\\\SRV\\", ERROR_BAD_PATHNAME},
  };
  // The error depends on where the name breaks off: D:\missing has an existing parent and gives
  // ERROR_FILE_NOT_FOUND, while D:\missing\deeper has none and gives ERROR_PATH_NOT_FOUND.
  for (const Case &k : failures) {
    EXPECT_FALSE(SetCurrentDirectoryA(k.name)) << k.name;
    EXPECT_EQ(GetLastError(), k.error) << k.name;
  }
  ASSERT_GT(GetCurrentDirectoryA(sizeof buffer, buffer), 0u);
  EXPECT_STREQ(buffer, "\\\\SRV\\SHARE\\dir") << "a failed change leaves the directory";
}

TEST_F(PathModelTest, ReadsDrivesFromTheEnvironment) {
  ScopedEnv drives("VELMORA_DRIVES", (std::string("E:=") + d + ";\\\\HOST\\DATA=" + share).c_str());
  // Has to follow the setting of the variable, since the map is then built anew from it and the
  // fixture's D: and share are dropped.
  ResetDriveMap();
  ResolvedPath path;
  ASSERT_TRUE(ResolvePath("E:\\work\\a.js", path));
  EXPECT_TRUE(path.exists);
  ASSERT_TRUE(ResolvePath("\\\\host\\data\\dir", path));
  EXPECT_TRUE(path.isDirectory);
  // Bit 0 stands for A:, so bits 2 and 4 are C: and E:. D: is gone, and shares have no bit.
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 4));
}

TEST_F(PathModelTest, ReturnsTheNeededSizeWhenTheBufferIsShort) {
  char small[4];
  LPSTR part = nullptr;
  // A short buffer yields the size needed with the closing null, here 12 + 1 = 13; a call that
  // succeeds yields the 12 characters alone.
  EXPECT_EQ(GetFullPathNameA("A.JS", sizeof small, small, &part), strlen("D:\\Work\\A.JS") + 1);
  char buffer[MAX_PATH];
  EXPECT_EQ(GetFullPathNameA("A.JS", sizeof buffer, buffer, &part), strlen("D:\\Work\\A.JS"));
  EXPECT_STREQ(part, "A.JS");
  // A name ending in a backslash has no file part. The pointer still holds the last call's result,
  // so finding null proves that this call wrote it.
  GetFullPathNameA("D:\\Work\\", sizeof buffer, buffer, &part);
  EXPECT_EQ(part, nullptr);
}

}  // namespace
