// The printer driver as it follows the application's printer object on the
// window layer's record printer: each pitch's characters to the inch, the
// pitch switched in the middle of a line, the page length, page settings
// that cannot change under an open page, and the port it tells the object.
#include "reports/printer_print_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/name_table.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/user/testing/golden_image.h"
#include "objects/application_object.h"
#include "reports/device_references.h"
#include "reports/print_state.h"
#include "reports/printer_object.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/absent_application.h"
#include "tests/support/platform/temp_dir.h"
#include "tests/support/reports/recorded_pages.h"
#include "tests/support/reports/script_runtime.h"

namespace {

class PrinterFollowsSysPrinterTest : public PrintDriverRuntimeTest {
 protected:
  void SetUp() override {
    PrintDriverRuntimeTest::SetUp();
    record_ = WindowsName(dir_ / "record");
    dir_.write("win.ini", "[devices]\nTest Record=Record," + record_ + "\nOther Record=Record," +
                              WindowsName(dir_ / "other") + "\nFine Record=Record," + WindowsName(dir_ / "fine") +
                              "\n[Test Record," + record_ + "]\nResolution=100\n[Fine Record," +
                              WindowsName(dir_ / "fine") + "]\nResolution=300\n");
    printer_ = CreatePrinterObject(true);
    application_.printer = printer_;
    SetApplicationObject(&application_);
    ISupports *app = GetApplicationObject();
    CVar::SetObject(*GetNameEntry(LookupName("_sys")).variable, app);
    app->Release();
    RunCases({{"_sys.printer.printerName = \"Test Record\"", ""}});
  }
  void TearDown() override {
    driver_.reset();
    DeletePrintDriver(DeviceReference(kPrinterDevice));
    CVar::Clear(*GetNameEntry(LookupName("_sys")).variable);
    SetApplicationObject(nullptr);
    if (printer_) printer_->Release();
    // The object published its printer, orientation and page length.
    SetDefaultPrinterName("");
    SetPrintOrientationText(PrintState{}.orientationText);
    SetPrintPageLength(PrintState{}.pageLength);
    PrintDriverRuntimeTest::TearDown();
  }
  CPrinterPrintDriver &Opened() {
    driver_ = std::make_unique<CPrinterPrintDriver>("Record,Test Record");
    driver_->Open();
    return *driver_;
  }
  std::vector<RecordedText> Page(int n) { return Page("record", n); }
  std::vector<RecordedText> Page(const std::string &file, int n) {
    return TextsOfPage(TempDir::read(dir_ / (file + "-" + std::to_string(n) + ".emf")));
  }

  struct SysApplication : AbsentApplication {
    ISupports *GetPrinter() override { return printer; }
    ISupports *printer = nullptr;
  };

  TempDir dir_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", dir_.path().c_str()};
  std::string record_;
  SysApplication application_;
  ISupports *printer_ = nullptr;
  std::unique_ptr<CPrinterPrintDriver> driver_;
};

// What was written at the old pitch is drawn at its cells; what follows
// continues at the same column in the narrower cells.
TEST_F(PrinterFollowsSysPrinterTest, APitchSwitchedInTheMiddleOfALineTakesEffectFromThere) {
  CPrinterPrintDriver &driver = Opened();
  driver.PutText("ab", 2, 0, nullptr);
  RunCases({{"_sys.printer.pitch = 1", ""}});
  driver.PutText("cd", 2, 0, nullptr);
  driver.NewLine();
  driver.Close(false);
  const std::vector<RecordedText> texts = Page(1);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "ab");
  EXPECT_EQ(texts[1].text, "cd");
  EXPECT_EQ(texts[0].x, 0);
  EXPECT_EQ(texts[1].x, 16) << "two elite cells at 100 dots to the inch";
  EXPECT_EQ(texts[0].y, texts[1].y);
}

// Pica, elite and condensed on a 300-dot printer: ten digits in each pitch
// are drawn in the pitch's own character width (30, 25 and 17 pixels: 10, 12
// and 17.6 characters to the inch), so the bar after them stands where their
// columns end. The top of the printed page is pinned as a picture.
TEST_F(PrinterFollowsSysPrinterTest, EachPitchPrintsItsOwnCharactersToTheInch) {
  driver_ = std::make_unique<CPrinterPrintDriver>("Record,Fine Record");
  driver_->Open();
  for (const char *pitch : {"0", "1", "2"}) {
    RunCases({{std::string("_sys.printer.pitch = ") + pitch, ""}});
    driver_->PutText("1234567890", 10, 0, nullptr);
    driver_->PutText("|", 1, 0, nullptr);
    driver_->NewLine();
  }
  driver_->Close(false);
  const std::string emf = TempDir::read(dir_ / "fine-1.emf");
  std::vector<int32_t> widths;
  for (const RecordedFont &font : FontsOfPage(emf))
    if (widths.empty() || widths.back() != font.width) widths.push_back(font.width);
  EXPECT_EQ(widths, (std::vector<int32_t>{30, 25, 17})) << "the fonts asked for each pitch's width";
  const std::vector<RecordedText> texts = TextsOfPage(emf);
  ASSERT_EQ(texts.size(), 6u);
  const int barAt[] = {300, 250, 170};
  for (int line = 0; line < 3; ++line) {
    EXPECT_EQ(texts[2 * line].x, 0) << line;
    EXPECT_EQ(texts[2 * line + 1].text, "|") << line;
    EXPECT_EQ(texts[2 * line + 1].x, barAt[line]) << "the bar ends line " << line;
  }
  const std::unique_ptr<Surface> page = ReadPng(dir_ / "fine-1.png");
  ASSERT_TRUE(page);
  Surface top(340, 180, SurfaceFormat::Rgb32);
  for (int y = 0; y < top.height(); ++y)
    for (int x = 0; x < top.width(); ++x) top.Set(x, y, page->Get(x, y));
  ExpectGolden(top, "reports/testdata/pitches_at_300_dpi.png", {48, 0.005});
}

// "??" items in elite and condensed print one after another: the second
// starts at the cell after the first's ten characters, not over their end,
// though the pitch's cell is a fraction of a dot wider than its characters
// (17.045 dots against 17 at 300 to the inch; 8.33 against 8 and 5.68
// against 5 at 100), and the console shows them on one line.
TEST_F(PrinterFollowsSysPrinterTest, ItemsInAPitchFollowOneAnotherOnThePrinterAndTheConsole) {
  const struct {
    const char *printer, *file;
    int pitch, secondAt;
  } cases[] = {{"Fine Record", "fine", 2, 170}, {"Test Record", "record", 2, 56}, {"Test Record", "record", 1, 83}};
  for (const auto &c : cases) {
    const std::string label = std::string(c.printer) + " " + std::to_string(c.pitch);
    RunCases({{std::string("_sys.printer.printerName = \"") + c.printer + "\"", ""},
              {"_sys.printer.pitch = " + std::to_string(c.pitch), ""}});
    // A line of its own on both, whatever the console held before.
    const std::string shown =
        RunProgram("set printer on;\n? \"\";\n?? \"abcdefghij\";\n?? \"X\";\nset printer off;\n");
    EXPECT_EQ(shown.substr(shown.find_first_not_of('\n')), "abcdefghijX\n") << label;
    DeletePrintDriver(DeviceReference(kPrinterDevice));
    const std::vector<RecordedText> texts = Page(c.file, 1);
    ASSERT_EQ(texts.size(), 2u) << label;
    EXPECT_EQ(texts[0].text, "abcdefghij") << label;
    EXPECT_EQ(texts[1].text, "X") << label;
    EXPECT_EQ(texts[1].x, c.secondAt) << label << ": ten cells on";
  }
}

TEST_F(PrinterFollowsSysPrinterTest, ThePageLengthComesFromThePrinterObjectAndGoesBackToIt) {
  CPrinterPrintDriver &driver = Opened();
  const double lines = std::stod(Value("_sys.printer.pageLength"));
  EXPECT_EQ(lines, std::floor(lines)) << "the lines that fit the page, a whole number";
  EXPECT_GT(lines, 2);
  RunCases({{"_sys.printer.pageLength = 2", ""}});
  for (const char *text : {"one", "two", "three"}) {
    driver.PutText(text, std::strlen(text), 0, nullptr);
    driver.NewLine();
  }
  driver.Close(false);
  EXPECT_EQ(Page(1).size(), 2u);
  ASSERT_EQ(Page(2).size(), 1u);
  EXPECT_EQ(Page(2)[0].text, "three");
}

// Duplex and paper source (250) and print quality (249) cannot change under
// an open page: the object keeps its value. Between pages they can.
TEST_F(PrinterFollowsSysPrinterTest, PageSettingsAreRefusedWhileAPageIsOpen) {
  CPrinterPrintDriver &driver = Opened();
  const std::string quality = Value("_sys.printer.resolution") == "3" ? "4" : "3";
  driver.PutText("x", 1, 0, nullptr);
  struct Case {
    const char *property;
    std::string value;
    int error;
  };
  for (const Case &c : std::vector<Case>{{"duplex", "2", 250}, {"paperSource", "4", 250}, {"resolution", quality, 249}}) {
    const std::string member = std::string("_sys.printer.") + c.property;
    const std::string before = Value(member);
    EXPECT_EQ(Run(member + " = " + c.value), Error(c.error)) << member;
    EXPECT_EQ(Value(member), before) << member;
  }
  driver.NewPage();
  RunCases({{"_sys.printer.duplex = 2", ""}, {"_sys.printer.paperSource = 4", ""}});
  EXPECT_EQ(Value("_sys.printer.duplex"), "2");
  driver.PutText("y", 1, 0, nullptr);
  driver.Close(false);
  EXPECT_EQ(Page(2).size(), 1u);
}

// Opened without a port, the driver tells the object the device's port; a
// driver that went leaves the object's changes alone.
TEST_F(PrinterFollowsSysPrinterTest, TheOpenedPrinterTellsTheObjectItsPort) {
  RunCases({{"_sys.printer.portName = \"\"", ""}});
  Opened();
  EXPECT_EQ(Value("_sys.printer.portName"), record_);
  driver_.reset();
  RunCases({{"_sys.printer.pitch = 2", ""}, {"_sys.printer.pageLength = 9", ""}});
}

// A closed driver does not listen; what changed meanwhile is its own once it
// opens again, so a later change of something else under an open page is
// not taken for a change of it.
TEST_F(PrinterFollowsSysPrinterTest, WhatChangedWhileTheDriverWasClosedIsTakenAtItsOpen) {
  CPrinterPrintDriver &driver = Opened();
  driver.Close(false);
  RunCases({{"_sys.printer.duplex = 2", ""}});
  driver.Open();
  driver.PutText("x", 1, 0, nullptr);
  RunCases({{"_sys.printer.pitch = 2", ""}});
  EXPECT_EQ(Value("_sys.printer.duplex"), "2");
  driver.Close(false);
}

// The printer object can go before the driver: the driver lets go of its
// subscription without touching the object's notifier.
TEST_F(PrinterFollowsSysPrinterTest, ThePrinterObjectCanGoFirst) {
  Opened();
  application_.printer = nullptr;
  printer_->Release();
  printer_ = nullptr;
  driver_->PutText("x", 1, 0, nullptr);
  driver_->Close(false);
  driver_.reset();
  EXPECT_EQ(Page(1).size(), 1u);
}

// The printer device moved to another printer and port (as the print-setup
// dialog's choice moves it): a printer that cannot be opened is error 266
// naming the driver, and the device stays where it was.
TEST_F(PrinterFollowsSysPrinterTest, ThePrinterDeviceMovesToAChosenPrinterOrSaysItCannot) {
  IPrintDriver *&device = DeviceReference(kPrinterDevice);
  EXPECT_EQ(RaisedError([&] { SetPrinterDriverDevicePort(device, "Record", "No Such Printer", ""); }), 266);
  ASSERT_NE(device, nullptr) << "made from the printer text first";
  char name[100] = {};
  device->GetDeviceName(name, sizeof name);
  EXPECT_STREQ(name, "Test Record");
  const std::string other = WindowsName(dir_ / "other");
  RunCases({{"_sys.printer.pageLength = 5", ""}});
  SetPrinterDriverDevicePort(device, "Record", "Other Record", other.c_str());
  device->GetDeviceName(name, sizeof name);
  EXPECT_STREQ(name, "Other Record");
  EXPECT_NE(Value("_sys.printer.pageLength"), "5.00") << "the lines that fit the new printer's page";
  device->PutText("moved", 5, 0, nullptr);
  DeletePrintDriver(device);
  ASSERT_EQ(TextsOfPage(TempDir::read(dir_ / "other-1.emf")).size(), 1u);
}

}  // namespace
