// The start-up reads of the command settings, run with the floors they reach:
// the recent-directory list, the database layer's session directory, and
// the log file opened as the script output.
#include "foundation/command_settings.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/recent_directories.h"
#include "data/engine/database_layer.h"
#include "foundation/current_directory.h"
#include "foundation/foundation_test_support.h"
#include "foundation/home_directory.h"
#include "foundation/runtime_settings.h"
#include "foundation/scratch_files.h"
#include "foundation/settings_store.h"
#include "platform/mfc/win_app.h"
#include "reports/device_references.h"
#include "reports/file_print_driver.h"
#include "reports/output_device_services.h"
#include "shell/file_dialog.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// The default host, keeping what reaches the output.
class OutputRecordingHost : public ShutdownThrowsHost {
 public:
  void OutputText(const std::string &text, int, unsigned) override { output.push_back(text); }
  std::vector<std::string> output;
};

// D: holds the folders TMP, A, B, HOME and LOGS; D:\WORK is current. The
// settings file is VELMO.INI in the test's folder; TEMP is unset unless a
// test sets it. The run time is ready and its errors go to a recording
// presenter.
class CommandSettingsTest : public VolumeFixture {
 protected:
  CWinApp app;
  ScopedEnv temp{"TEMP", nullptr};
  ScopedResourceLibrary resources;
  RuntimeReadyScope ready;
  ErrorHostScope<OutputRecordingHost> hosts;

  void SetUp() override {
    VolumeFixture::SetUp();
    InstallDatabaseLayerServices();
    InstallOutputDeviceServices();
    InstallRecentDirectoryList();
    InstallFileNameDialogs();
    for (const char *folder : {"d/TMP/x", "d/A/x", "d/B/x", "d/HOME/x", "d/LOGS/x"}) tmp.write(folder, "");
    SetTemporaryDirectory("");
    SetFileSearchPath("");
    GetRuntimeSettings() = RuntimeSettings{};
  }
  void TearDown() override {
    DeletePrintDriver(DeviceReference(kAlternateDevice));
    VolumeFixture::TearDown();
  }

  // Makes the text the settings file and reads it at start-up.
  void Load(const std::string &settings) {
    std::string ini = tmp.write("VELMO.INI", settings);
    ASSERT_TRUE(SetProfileFileName(WindowsName(ini).c_str()));
    LoadCommandSettings();
  }

  static std::string CurrentDirectory() {
    CFileName current;
    GetCurrentDirectoryFull(current);
    return current.Text();
  }
};

TEST_F(CommandSettingsTest, TheTemporaryDirectoryMustExist) {
  std::string environmentDirectory = WindowsName(tmp / "d/B");
  struct Case {
    const char *setting;
    const char *environment;
    std::string want;
  } cases[] = {
      {"D:\\TMP", nullptr, "D:\\TMP\\"},
      {"D:\\TMP\\", nullptr, "D:\\TMP\\"},
      {"", environmentDirectory.c_str(), environmentDirectory + "\\"},
      {"D:\\MISSING", environmentDirectory.c_str(), ""},  // the environment only when the setting is empty
      {"", "D:\\MISSING", ""},
      {"", nullptr, ""},
  };
  for (const Case &c : cases) {
    ScopedEnv variable("TEMP", c.environment);
    SetTemporaryDirectory("");
    Load(std::string("[Environment]\nTemp=") + c.setting + "\n");
    EXPECT_EQ(TemporaryDirectory(), c.want) << c.setting << " / " << (c.environment ? c.environment : "(unset)");
  }
}

TEST_F(CommandSettingsTest, TheCurrentRecentDirectoryBecomesTheDefaultDirectory) {
  Load("[Directories]\n0=D:\\A\n1=D:\\B\n2=d:\\a\nCurrent=1\n");
  EXPECT_EQ(CurrentDirectory(), "D:\\B\\");
  EXPECT_STREQ(SessionDirectory(), "D:\\B");
  EXPECT_EQ(RecentDirectories(), (std::vector<CString>{"D:\\A", "D:\\B"}));
  // A "Current" past the entries falls back to the first.
  Load("[Directories]\n0=D:\\A\nCurrent=5\n");
  EXPECT_EQ(CurrentDirectory(), "D:\\A\\");
}

TEST_F(CommandSettingsTest, WithoutAnEnterableDirectoryTheCurrentOneStays) {
  for (const char *settings : {"[Directories]\n0=D:\\MISSING\n", ""}) {
    Load(settings);
    EXPECT_EQ(CurrentDirectory(), "D:\\WORK\\") << settings;
    EXPECT_STREQ(SessionDirectory(), "D:\\WORK") << settings;
  }
}

TEST_F(CommandSettingsTest, SearchPathAndEditorCommandReplaceTheirValuesWhenSet) {
  SetFileSearchPath("D:\\OLD");
  SetEditorCommand("old editor");
  Load("");
  EXPECT_STREQ(GetFileSearchPath(), "D:\\OLD");
  EXPECT_STREQ(GetRuntimeSettings().editorCommand, "old editor");

  Load(
      "[CommandSettings]\nPATH=D:\\LIB;\"D:\\MY TOOLS\"\n"
      "EDITOR=C:\\EDITORS\\A VERY LONG EDITOR NAME\\EDIT.EXE\n");
  EXPECT_STREQ(GetFileSearchPath(), "D:\\LIB;\"D:\\MY TOOLS\"");
  EXPECT_STREQ(GetRuntimeSettings().editorCommand, "C:\\EDITORS\\A VERY LONG EDITOR ");  // 30 characters
}

TEST_F(CommandSettingsTest, TheLogFileIsOpenedAsTheScriptOutput) {
  struct Case {
    const char *settings;
    const char *before;  // the file's contents before start-up; null: no file
    bool alternate;
    std::string after;
  } cases[] = {
      // Appended to unless LogFileOverwrite, which is on by default.
      {"LogFile=1\nLogFileName=D:\\LOGS\\RUN\nLogFileOverwrite=0\n", "old", true, "old"},
      {"LogFile=1\nLogFileName=D:\\LOGS\\RUN\n", "old", true, ""},
      {"LogFileName=D:\\LOGS\\RUN\nLogFileOverwrite=0\n", nullptr, false, ""},
  };
  for (const Case &c : cases) {
    DeletePrintDriver(DeviceReference(kAlternateDevice));
    std::remove((tmp / "d/LOGS/RUN.txt").c_str());
    if (c.before) tmp.write("d/LOGS/RUN.txt", c.before);
    Load(std::string("[Desktop]\n") + c.settings);
    EXPECT_EQ(GetRuntimeSettings().alternateOn, c.alternate) << c.settings;
    IPrintDriver *device = DeviceReference(kAlternateDevice);
    ASSERT_NE(device, nullptr) << c.settings;
    char name[260];
    device->GetDeviceName(name, sizeof name);
    EXPECT_STREQ(name, "D:\\LOGS\\RUN.txt");
    EXPECT_EQ(TempDir::read(tmp / "d/LOGS/RUN.txt"), c.after) << c.settings;
  }
}

TEST_F(CommandSettingsTest, AFailedStepIsReportedAndStartUpGoesOn) {
  struct Case {
    const char *logName;
    int error;
  } cases[] = {
      {"PRN", 185},                  // a device is no log file
      {"D:\\NO\\SUCH\\DIR\\LOG", 1},  // the file cannot be created
  };
  for (const Case &c : cases) {
    hosts.presenter.boxes = 0;
    hosts.host.output.clear();
    SetErrorWord(0);
    Load(std::string("[Desktop]\nLogFile=1\nLogFileName=") + c.logName +
         "\n[CommandSettings]\n_VELMOHOME=D:\\HOME\n");
    EXPECT_EQ(hosts.presenter.boxes, 1) << c.logName;
    EXPECT_EQ(GetErrorWord(), c.error) << c.logName;
    EXPECT_TRUE(hosts.host.output.empty()) << "the error is not echoed to the output during start-up";
    EXPECT_EQ(DeviceReference(kAlternateDevice), nullptr);
    EXPECT_STREQ(GetHomeDirectory(), "D:\\HOME\\") << "the steps after the failed one ran";
    EXPECT_EQ(CurrentRuntimeMode().flags[1] & kModeStartupSteps, 0);
  }
}

TEST_F(CommandSettingsTest, TheHomeDirectoryIsTheSettingOrTheProgramsParent) {
  Load("[CommandSettings]\n_VELMOHOME=D:\\HOME\n");
  EXPECT_STREQ(GetHomeDirectory(), "D:\\HOME\\");

  // Otherwise the folder above the program's: the tests run from bin/ in
  // the build folder.
  std::string parent = WindowsName(std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path()) + "\\";
  Load("[CommandSettings]\n_VELMOHOME=D:\\MISSING\n");
  EXPECT_EQ(std::string(GetHomeDirectory()), parent);
  Load("");
  EXPECT_EQ(std::string(GetHomeDirectory()), parent);
}

TEST_F(CommandSettingsTest, TheShellCommandIsReadWhole) {
  char command[MAX_PATH];
  Load("");
  EXPECT_FALSE(ReadCommandShellSetting(command));
  EXPECT_STREQ(command, "");
  std::string longCommand = "do " + std::string(300, 'x');
  Load("[CommandSettings]\nCOMMAND=" + longCommand + "\n");
  EXPECT_TRUE(ReadCommandShellSetting(command));
  EXPECT_EQ(std::string(command), longCommand.substr(0, 259));
}

}  // namespace
