// A listing command's TO FILE and TO PRINTER as scripts give them: the
// listing goes to the screen and to the file or printer named, for that
// command alone, and what cannot take it is refused before anything is
// written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/name_table.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/path_functions.h"
#include "objects/application_object.h"
#include "reports/print_state.h"
#include "reports/printer_object.h"
#include "reports/table_script_fixture.h"

namespace {

class ListingOutputsTest : public TableScriptTest {
 protected:
  void SetUp() override {
    settingsDir_.write("win.ini", "[devices]\nFirst Record=Record," + WindowsName(settingsDir_ / "first") +
                                      "\nSecond Record=Record," + WindowsName(settingsDir_ / "second") + "\n");
    TableScriptTest::SetUp();
    // A listing file's relative name is found in the current directory.
    GetCurrentDirectoryA(sizeof previousDirectory_, previousDirectory_);
    ASSERT_TRUE(SetCurrentDirectoryA(WindowsName(temp_.path()).c_str()));
    RunCases({{"use people", ""}});
  }
  void TearDown() override {
    if (printer_) {
      CVar::Clear(*GetNameEntry(LookupName("_sys")).variable);
      application_.printer = nullptr;
      printer_->Release();
    }
    SetDefaultPrinterName("");
    SetCurrentDirectoryA(previousDirectory_);
    TableScriptTest::TearDown();
  }
  // The application's printer as `_sys.printer`.
  void InstallSysPrinter() {
    printer_ = CreatePrinterObject(true);
    application_.printer = printer_;
    ISupports *app = GetApplicationObject();
    CVar::SetObject(*GetNameEntry(LookupName("_sys")).variable, app);
    app->Release();
  }
  std::string Page(const char *printer, int n) {
    return TempDir::read(settingsDir_ / (std::string(printer) + "-" + std::to_string(n) + ".emf"));
  }

  TempDir settingsDir_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", settingsDir_.path().c_str()};
  ISupports *printer_ = nullptr;
  char previousDirectory_[MAX_PATH] = {};
};

TEST_F(ListingOutputsTest, ToFileWritesTheListingThereAsWellAsOnTheScreen) {
  const std::string screen = Run("display structure to file listed.txt");
  EXPECT_NE(screen.find("Structure for table: people.DBF\n"), std::string::npos) << screen;
  std::string expected;
  for (char c : screen) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(TempDir::read(temp_ / "listed.txt"), expected + "\x1A");
  // The file is let go with the command: what follows reaches the screen only.
  EXPECT_EQ(Run("? \"after\""), "after\n");
  EXPECT_EQ(TempDir::read(temp_ / "listed.txt"), expected + "\x1A");
  // An expression names the file, and LIST lists the same.
  RunCases({{"target = \"other.txt\"", ""}, {"list structure to file (target)", screen}});
  EXPECT_EQ(TempDir::read(temp_ / "other.txt"), expected + "\x1A");
}

TEST_F(ListingOutputsTest, WhatCannotTakeTheListingIsRefusedBeforeAnyIsWritten) {
  RunCases({
      {"display structure to file LPT1", Error(185, "LPT1")},
      // No printer is configured as the default and none is named.
      {"display structure to printer", Error(266, "")},
      {"display structure to somewhere", Error(67, "FILE")},
      {"display to file notlisted.txt", Error(16)},
      {"use", ""},
      {"display structure to file notlisted.txt", Error(34, "  1")},
  });
  EXPECT_FALSE(std::filesystem::exists(temp_ / "notlisted.txt"));
  EXPECT_FALSE(std::filesystem::exists(temp_ / "LPT1"));
}

TEST_F(ListingOutputsTest, ToPrinterPrintsOnTheApplicationsPrinterAndFollowsItsChange) {
  InstallSysPrinter();
  RunCases({{"_sys.printer.printerName = \"First Record\"", ""}});
  const std::string screen = Run("display structure to printer");
  EXPECT_NE(screen.find("Structure for table: people.DBF"), std::string::npos) << screen;
  EXPECT_NE(Page("first", 1).find("Structure for table: people.DBF"), std::string::npos);
  // The printer changes between two listings of one run; the second prints
  // on the new printer.
  RunCases({{"display structure to printer\n_sys.printer.printerName = \"Second Record\"\n"
             "display structure to printer",
             screen + screen}});
  EXPECT_NE(Page("second", 1).find("Structure for table: people.DBF"), std::string::npos);
}

}  // namespace
