// The command line's switches: the values they set, where parsing stops, and
// the settings file they choose (the -C directory, else the current
// directory when it holds the file, else the program's directory).
#include "foundation/startup_switches.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/foundation_test_support.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/path_functions.h"

#include <unistd.h>

namespace {

class StartupSwitchesTest : public VolumeFixture {
 protected:
  void SetUp() override {
    VolumeFixture::SetUp();
    tmp.write("d/CFG/x", "");
    pipeOpenedWith = -2;
  }
  void TearDown() override {
    ParseCommandLineSwitches("", nullptr);  // back to the defaults
    VolumeFixture::TearDown();
  }

  static void RecordPipeOpen() { pipeOpenedWith = GetPipeNumber(); }
  static int pipeOpenedWith;  // the pipe number when -PR opened the server; -2 never
};
int StartupSwitchesTest::pipeOpenedWith = -2;

TEST_F(StartupSwitchesTest, CommandLinesOfTheSwitchTable) {
  const std::string programDirectory = ProgramDirectory();
  struct Case {
    const char *line;
    const char *argument;
    int serverMode;
    int pipeNumber;
    int pipeRequest;
    int pipeOpenedWith;  // -2: not opened
    bool trapping;
    std::string settings;
  } cases[] = {
      {"-x -cD:\\CFG -pn2 -pr0 -pw0 MYFILE.JS", "MYFILE.JS", 0, 2, 0, 2, false, "D:\\CFG\\VELMOSRV.INI"},
      // A blank after the C: an empty directory, ignored; parsing stops at
      // the next word, which is no switch.
      {"-c D:\\CFG X.JS", "D:\\CFG X.JS", -1, 0, -1, -2, true, programDirectory + "VELMO.INI"},
      {"-Q foo", "-Q foo", -1, 0, -1, -2, true, programDirectory + "VELMO.INI"},
      // -PR opens the server with the pipe number known at that moment.
      {"-PR1 -PN4", "", -1, 4, 1, 0, true, programDirectory + "VELMO.INI"},
      {"  -U   -Pw3   a  b", "a  b", 3, 0, -1, -2, true, programDirectory + "VELMOSRV.INI"},
      {"-CD:\\MISSING -pn7x y", "y", -1, 7, -1, -2, true, programDirectory + "VELMO.INI"},
      {"-PQ z", "z", -1, 0, -1, -2, true, programDirectory + "VELMO.INI"},
      {"-cd:\\cfg\\ plain", "plain", -1, 0, -1, -2, true, "d:\\cfg\\VELMO.INI"},
      {"", "", -1, 0, -1, -2, true, programDirectory + "VELMO.INI"},
  };
  for (const Case &c : cases) {
    pipeOpenedWith = -2;
    EXPECT_STREQ(ParseCommandLineSwitches(c.line, &RecordPipeOpen), c.argument) << c.line;
    EXPECT_EQ(GetServerModeValue(), c.serverMode) << c.line;
    EXPECT_EQ(IsServerAgent(), c.serverMode != -1) << c.line;
    EXPECT_EQ(GetPipeNumber(), c.pipeNumber) << c.line;
    EXPECT_EQ(GetPipeRequestValue(), c.pipeRequest) << c.line;
    EXPECT_EQ(pipeOpenedWith, c.pipeOpenedWith) << c.line;
    EXPECT_EQ(IsExceptionTrappingOn(), c.trapping) << c.line;
    EXPECT_EQ(GetSettingsFilePath(), c.settings) << c.line;
  }
}

TEST_F(StartupSwitchesTest, ASettingsFileInTheCurrentDirectoryIsTakenWithItsFullPath) {
  tmp.write("d/WORK/VELMO.INI", "");
  ParseCommandLineSwitches("x.js", nullptr);
  EXPECT_STREQ(GetSettingsFilePath(), "D:\\WORK\\VELMO.INI");
  // A server agent looks for its own file.
  ParseCommandLineSwitches("-pw0", nullptr);
  EXPECT_EQ(GetSettingsFilePath(), ProgramDirectory() + "VELMOSRV.INI");
  // The -C directory wins over the current one.
  ParseCommandLineSwitches("-CD:\\CFG", nullptr);
  EXPECT_STREQ(GetSettingsFilePath(), "D:\\CFG\\VELMO.INI");
}

// A relative -C directory is kept as the full path it named at start-up, so
// the settings file stays the same when a script changes the directory.
TEST_F(StartupSwitchesTest, ARelativeSettingsDirectoryIsKeptWithItsFullPath) {
  tmp.write("d/WORK/CFG/x", "");
  EXPECT_STREQ(ParseCommandLineSwitches("-CCFG run", nullptr), "run");
  EXPECT_STREQ(GetSettingsFilePath(), "D:\\WORK\\CFG\\VELMO.INI");
  ParseCommandLineSwitches("-C..\\CFG", nullptr);
  EXPECT_STREQ(GetSettingsFilePath(), "D:\\CFG\\VELMO.INI");
}

// The directory is taken in the ANSI set the file layer expects; converted
// to the OEM set, as the switch's text once was, a name with a letter
// beyond ASCII would name no directory.
TEST_F(StartupSwitchesTest, ADirectoryWithALetterBeyondAsciiIsFound) {
  tmp.write("d/CAF\xC3\x89/x", "");  // "CAFÉ" on the disk, in UTF-8
  EXPECT_STREQ(ParseCommandLineSwitches("-CD:\\CAF\xC9 run", nullptr), "run");
  EXPECT_STREQ(GetSettingsFilePath(), "D:\\CAF\xC9\\VELMO.INI");
}

TEST_F(StartupSwitchesTest, TheCurrentVolumeBecomesTheDefaultVolume) {
  SetDefaultVolumeRoot("C:");
  ParseCommandLineSwitches("", nullptr);
  EXPECT_STREQ(GetDefaultVolumeRoot(), "D:");
}

// Without a -C directory and a settings file in the current directory, the
// file beside the program is taken only when the program's directory is the
// user's own and writable; else the user's settings directory holds it.
TEST_F(StartupSwitchesTest, OnlyAProgramDirectoryOfTheUsersOwnHoldsTheSettings) {
  EXPECT_TRUE(IsDirectoryTheUsers(tmp.path()));
  EXPECT_FALSE(IsDirectoryTheUsers(tmp / "missing"));
  EXPECT_FALSE(IsDirectoryTheUsers(tmp / "d/CFG/x"));  // a file
  if (geteuid() != 0) {
    EXPECT_FALSE(IsDirectoryTheUsers("/"));
  }
  ParseCommandLineSwitches("", nullptr);
  if (IsProgramDirectoryTheUsers()) {
    EXPECT_EQ(GetSettingsFilePath(), ProgramDirectory() + "VELMO.INI");
  } else {
    char settings[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(settings, sizeof settings), 0u);
    EXPECT_EQ(GetSettingsFilePath(), std::string(settings) + "\\VELMO.INI");
  }
}

}  // namespace
