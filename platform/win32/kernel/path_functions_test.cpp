/*
 * Checks the path, volume and environment functions against real files in a temporary directory.
 * The path and volume tests share a fixture that supplies this directory and its Windows name,
 * then map drives, a share or environment variables onto it before calling the functions. Results
 * are checked on both sides: the Windows name, size or error code returned, and the files, modes
 * and variables that Linux then shows. The environment test needs no files and runs without the
 * fixture.
 */
#include "platform/win32/kernel/path_functions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/environment.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/volumes.h"

namespace {

class PathFunctionsTest : public ::testing::Test, public DriveMapFixture {
 protected:
  // Name("") gives the temporary directory itself, without a trailing backslash, so the tests
  // append their own separator.
  std::string Name(const std::string &file) { return WindowsName(tmp / file); }
  TempDir tmp;
};

TEST_F(PathFunctionsTest, MakesTemporaryNamesAndCreatesThemExclusively) {
  // The clock value is the first number tried, which makes the generated names predictable: 0x1234
  // becomes "1234" after a prefix cut to three characters.
  ScopedManualClock clock(0, 0x1234);
  std::string dir = Name("");
  char name[MAX_PATH];
  EXPECT_EQ(GetTempFileNameA(dir.c_str(), "Temp", 0, name), 0x1234u);
  EXPECT_EQ(std::string(name), dir + "\\Tem1234.TMP");
  EXPECT_EQ(access((tmp / "Tem1234.TMP").c_str(), F_OK), 0) << "created";
  EXPECT_EQ(GetTempFileNameA(dir.c_str(), "Temp", 0, name), 0x1235u) << "an existing name is skipped";
  // Puts a foreign file in the way of the third VLM name. The numbers start again at 0x1234 for
  // this prefix, so the calls give 1234, 1235 and then 1237, and the foreign file must keep its
  // content.
  tmp.write("VLM1236.TMP", "someone else's");
  EXPECT_EQ(GetTempFileNameA(dir.c_str(), "VLM", 0, name), 0x1234u);
  EXPECT_EQ(GetTempFileNameA(dir.c_str(), "VLM", 0, name), 0x1235u);
  EXPECT_EQ(GetTempFileNameA(dir.c_str(), "VLM", 0, name), 0x1237u);
  EXPECT_EQ(TempDir::read(tmp / "VLM1236.TMP"), "someone else's");

  // Only the low 16 bits of a given number count: 0xABCDE becomes 0xBCDE, both in the result and
  // in the name.
  EXPECT_EQ(GetTempFileNameA(dir.c_str(), "x", 0xABCDE, name), 0xBCDEu) << "a given number creates nothing";
  EXPECT_EQ(std::string(name), dir + "\\xBCDE.TMP");
  EXPECT_NE(access((tmp / "xBCDE.TMP").c_str(), F_OK), 0);

  EXPECT_EQ(GetTempFileNameA(Name("missing").c_str(), "x", 0, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST_F(PathFunctionsTest, FindsTheTemporaryDirectoryInTheEnvironment) {
  ScopedEnv tmpVar("TMP", tmp.path().c_str());
  char buffer[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof buffer, buffer), 0u);
  EXPECT_EQ(std::string(buffer), Name("") + "\\");
  ScopedEnv windowsForm("TMP", "C:\\Scratch");
  ASSERT_GT(GetTempPathA(sizeof buffer, buffer), 0u);
  EXPECT_STREQ(buffer, "C:\\Scratch\\");
  ScopedEnv none("TMP", nullptr), noTemp("TEMP", nullptr), noTmpDir("TMPDIR", nullptr);
  ASSERT_GT(GetTempPathA(sizeof buffer, buffer), 0u);
  EXPECT_STREQ(buffer, "C:\\tmp\\");
  // Three bytes cannot hold the seven characters of the path, so the result is the size needed
  // with the NUL, 8.
  EXPECT_EQ(GetTempPathA(3, buffer), strlen("C:\\tmp\\") + 1);
}

TEST_F(PathFunctionsTest, PlacesTheWindowsDirectoryInTheSettingsDirectory) {
  ScopedEnv settings("VELMORA_SETTINGS_DIR", (tmp / "settings").c_str());
  char buffer[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryA(buffer, sizeof buffer), 0u);
  EXPECT_EQ(std::string(buffer), Name("settings"));
  ASSERT_GT(GetSystemDirectoryA(buffer, sizeof buffer), 0u);
  EXPECT_EQ(std::string(buffer), Name("settings") + "\\SYSTEM32");
  // The two names above were answered before this call makes the directory.
  EXPECT_TRUE(EnsureSettingsDirectory());
  struct stat st;
  ASSERT_EQ(stat((tmp / "settings").c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions to compare.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(PathFunctionsTest, ConvertsBetweenShortAndLongNames) {
  tmp.write("Program Files/Long Application Name.exe", "");
  tmp.write("Program Files/short.txt", "");
  // With the directory as the root of D:, the expected names don't depend on where the temporary
  // directory lies or on the short forms of its parents.
  SetDriveRoot('D', tmp.path());
  char buffer[MAX_PATH];
  std::string base = "D:";
  ASSERT_GT(GetShortPathNameA((base + "\\program files\\Long Application Name.exe").c_str(), buffer, sizeof buffer), 0u);
  EXPECT_EQ(std::string(buffer), base + "\\PROGRA~1\\LONGAP~1.EXE");
  ASSERT_GT(GetLongPathNameA((base + "\\PROGRA~1\\longap~1.exe").c_str(), buffer, sizeof buffer), 0u);
  EXPECT_EQ(std::string(buffer), base + "\\Program Files\\Long Application Name.exe");
  ASSERT_GT(GetShortPathNameA((base + "\\Program Files\\short.txt").c_str(), buffer, sizeof buffer), 0u);
  // A name that already fits 8.3 keeps its spelling on disk; only the directory above it is
  // shortened.
  EXPECT_EQ(std::string(buffer), base + "\\PROGRA~1\\short.txt");
  EXPECT_EQ(GetShortPathNameA((base + "\\Program Files\\none").c_str(), buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(PathFunctionsTest, DescribesVolumes) {
  SetDriveRoot('D', tmp.path());
  SetNetworkShare("SRV", "SHARE", tmp.path());
  SetDriveRoot('F', (tmp / "fat").c_str());
  tmp.write("fat/x", "");
  // Twelve characters is the length of an 8.3 name (8 + 1 + 3), and the volume then reports itself
  // as FAT.
  ASSERT_TRUE(SetVolumeMaxComponentLength("F:", 12));
  DWORD serial = 0, maxLength = 0, flags = 0;
  char fsName[32];
  ASSERT_TRUE(GetVolumeInformationA("D:\\", nullptr, 0, &serial, &maxLength, &flags, fsName, sizeof fsName));
  EXPECT_EQ(maxLength, 255u);
  EXPECT_NE(flags & FILE_CASE_PRESERVED_NAMES, 0u);
  ASSERT_TRUE(GetVolumeInformationA("F:\\", nullptr, 0, nullptr, &maxLength, &flags, fsName, sizeof fsName));
  EXPECT_EQ(maxLength, 12u);
  EXPECT_STREQ(fsName, "FAT");
  ASSERT_TRUE(GetVolumeInformationA("\\\\SRV\\SHARE\\", nullptr, 0, nullptr, &maxLength, nullptr, nullptr, 0));
  // The root needs its closing backslash here and must not be a directory below it. An unknown
  // drive and an unknown share on a known server give different errors.
  struct Case {
    const char *root;
    DWORD error;
  } failures[] = {
    {"D:", ERROR_INVALID_NAME}, {"D:\\fat\\", ERROR_DIR_NOT_ROOT}, {"Q:\\", ERROR_PATH_NOT_FOUND},
    {"\\\\SRV\\NONE\\", ERROR_BAD_NET_NAME},
  };
  for (const Case &k : failures) {
    EXPECT_FALSE(GetVolumeInformationA(k.root, nullptr, 0, nullptr, &maxLength, nullptr, nullptr, 0)) << k.root;
    EXPECT_EQ(GetLastError(), k.error) << k.root;
  }

  // Unlike the volume query, the drive type accepts "d:" without a backslash and in lower case.
  struct TypeCase {
    const char *root;
    UINT type;
  } types[] = {{"C:\\", DRIVE_FIXED}, {"d:", DRIVE_FIXED}, {"\\\\SRV\\SHARE\\", DRIVE_REMOTE},
               {"Q:\\", DRIVE_NO_ROOT_DIR}, {"D:\\fat\\", DRIVE_NO_ROOT_DIR}};
  for (const TypeCase &k : types) EXPECT_EQ(GetDriveTypeA(k.root), k.type) << k.root;
  // Bit 0 stands for A:, so C:, D: and F: set bits 2, 3 and 5. The share has no letter and adds no
  // bit.
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 5));

  DWORD sectors, bytes, freeClusters, clusters;
  ASSERT_TRUE(GetDiskFreeSpaceA("D:\\", &sectors, &bytes, &freeClusters, &clusters));
  EXPECT_EQ(bytes, 512u);
  EXPECT_GE(clusters, freeClusters);
  ULARGE_INTEGER available, total, totalFree;
  // This call takes a directory below the root, which GetVolumeInformationA refuses above.
  ASSERT_TRUE(GetDiskFreeSpaceExA("D:\\fat", &available, &total, &totalFree));
  EXPECT_GE(total.QuadPart, totalFree.QuadPart);
  EXPECT_GT(total.QuadPart, 0u);
}

TEST(Environment, NamesMatchWithoutCaseAndValuesAreAnsi) {
  ScopedEnv var("VelmoraTestVar", "caf\xc3\xa9");  // UTF-8 in Linux
  char buffer[16];
  // The two UTF-8 bytes of the last letter become the single byte E9, so the length is 4, without
  // the NUL.
  EXPECT_EQ(GetEnvironmentVariableA("VELMORATESTVAR", buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "caf\xe9");
  EXPECT_EQ(GetEnvironmentVariableA("VELMORATESTVAR", buffer, 4), 5u) << "the size needed, NUL included";
  ASSERT_TRUE(SetEnvironmentVariableA("velmoratestvar", "new"));
  // getenv distinguishes case, so finding the value under the first spelling proves that no second
  // variable was added.
  EXPECT_STREQ(getenv("VelmoraTestVar"), "new") << "the existing variable is replaced";
  // A null value removes the variable, again whatever the case of the name.
  ASSERT_TRUE(SetEnvironmentVariableA("VELMORATESTVAR", nullptr));
  EXPECT_EQ(getenv("VelmoraTestVar"), nullptr);
  EXPECT_EQ(GetEnvironmentVariableA("VelmoraTestVar", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  EXPECT_FALSE(SetEnvironmentVariableA("A=B", "x"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
