// The print drivers as the interpreter's print devices: where "?" output
// goes as SET CONSOLE, SET ALTERNATE and SET PRINTER stand, the name of a
// printer job that output starts, the listing outputs of TO FILE and TO
// PRINTER, and the DIR listing.
#include "script/vm/output_devices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/foundation_test_support.h"
#include "foundation/res_string.h"
#include "foundation/runtime_settings.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/path_functions.h"
#include "reports/output_text.h"
#include "reports/device_references.h"
#include "reports/print_state.h"
#include "script/vm/directory_listing.h"
#include "script/vm/value_stack.h"
#include "tests/support/reports/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

class OutputDevicesTest : public PrintDriverRuntimeTest {
 protected:
  void TearDown() override {
    GetRuntimeSettings() = RuntimeSettings{};
    EndListingOutput();
    CloseScriptOutput();
    PrintDriverRuntimeTest::TearDown();
  }
  TempDir dir;
};

TEST_F(OutputDevicesTest, ConsoleAlternateAndPrinterSwitches) {
  const std::string log = dir / "log.txt";
  OpenScriptOutput(WindowsName(log).c_str(), false);
  RuntimeSettings &settings = GetRuntimeSettings();
  settings.alternateOn = true;
  EXPECT_EQ(Run("? \"both\""), "both\n");
  settings.consoleOn = false;
  EXPECT_EQ(Run("? \"file only\""), "");
  settings.alternateOn = false;
  EXPECT_EQ(Run("? \"nowhere\""), "");
  settings.consoleOn = true;
  // Without a printer, SET PRINTER ON is refused and stays off.
  EXPECT_EQ(Run("set printer on"), Error(266, ""));
  EXPECT_FALSE(settings.printerOn);
  EXPECT_EQ(Run("? \"screen\""), "screen\n");
  settings.alternateOn = true;
  CloseScriptOutput();
  EXPECT_FALSE(settings.alternateOn) << "closing the file ends its output";
  EXPECT_EQ(TempDir::read(log), "\r\nboth\r\nfile only\x1A");
  // Appending keeps what the file held, before its end-of-file mark.
  OpenScriptOutput(WindowsName(log).c_str(), true);
  settings.alternateOn = true;
  OutputText("+", 0);
  CloseScriptOutput();
  EXPECT_EQ(TempDir::read(log), "\r\nboth\r\nfile only+\x1A");
}

// A job that "?" output starts on the printer is named by the resource
// library's document name, which the PDF printer keeps as the file's title.
TEST_F(OutputDevicesTest, APrinterJobStartedByOutputTakesTheDefaultDocumentName) {
  ScopedResourceLibrary resources;
  const std::string name = LoadResourceText(31255, 31);
  ASSERT_FALSE(name.empty());
  const std::string pdf = dir / "printed.pdf";
  dir.write("win.ini", "[devices]\nOffice PDF=PDF," + WindowsName(pdf) + "\n");
  ScopedEnv settings("VELMORA_SETTINGS_DIR", dir.path().c_str());
  SetDefaultPrinterName("PDF,Office PDF");
  EXPECT_EQ(Run("set printer on"), "");
  EXPECT_EQ(Run("? \"Hello\""), "Hello\n");
  EXPECT_EQ(Run("set printer off"), "");
  DeletePrintDriver(DeviceReference(kPrinterDevice));
  SetDefaultPrinterName("");
  const std::string printed = TempDir::read(pdf);
  EXPECT_NE(printed.find("/Title (" + name + ")"), std::string::npos) << "no title " << name;
}

// The listing file ends with its end-of-file mark when the listing ends (Esc
// included), without it when an error aborts the listing.
TEST_F(OutputDevicesTest, AnErrorClosesTheListingFileWithoutItsEndMarkAndEscWithIt) {
  const std::string listing = dir / "aborted.txt";
  CreateFilePrintDriver(DeviceReference(kPrintFileDevice), WindowsName(listing).c_str());
  EXPECT_EQ(Run("? nosuch"), Error(167, "nosuch"));
  EXPECT_EQ(DeviceReference(kPrintFileDevice), nullptr);
  EXPECT_EQ(TempDir::read(listing).find('\x1A'), std::string::npos) << TempDir::read(listing);
  const std::string ended = dir / "ended.txt";
  CreateFilePrintDriver(DeviceReference(kPrintFileDevice), WindowsName(ended).c_str());
  EndListingOutput();
  EXPECT_EQ(TempDir::read(ended), "\x1A");
}

TEST_F(OutputDevicesTest, AListingFileTakesTheOutputUntilTheListingEnds) {
  const std::string listing = dir / "listing.txt";
  CVar name;
  CVar::Init(name);
  CVar::SetCString(name, WindowsName(listing).c_str());
  PushCopy(name);
  CVar::Release(name);
  BeginListingOutput(false, true);
  OutputText("listed", 0);
  OutputLineBreaks(1);
  EXPECT_TRUE(DeviceNameEquals(DeviceReference(kPrintFileDevice), WindowsName(listing).c_str()));
  EndListingOutput();
  EXPECT_EQ(DeviceReference(kPrintFileDevice), nullptr);
  EXPECT_EQ(TempDir::read(listing), "listed\r\n\x1A");
  TakeOutput();
  // A device name is no listing file, and without a printer nothing prints.
  CVar device;
  CVar::Init(device);
  CVar::SetCString(device, "LPT1");
  PushCopy(device);
  CVar::Release(device);
  EXPECT_EQ(RaisedError([] { BeginListingOutput(false, true); }), 185);
  DropValuesTo(Registers().sp - FrameValueCount());
  EXPECT_EQ(RaisedError([] { BeginListingOutput(true, false); }), 266);
  SetDefaultPrinterName("Laser");
  EXPECT_EQ(RaisedError([] { BeginListingOutput(true, false); }), 20);
  SetDefaultPrinterName("");
}

TEST_F(OutputDevicesTest, TheDirectoryListingShowsCountsSizesAndTotals) {
  std::string table(40, '\0');
  table[0] = 0x03;
  table[4] = 5;  // five records
  dir.write("people.dbf", table);
  dir.write("notes.txt", "12345");
  ASSERT_TRUE(SetCurrentDirectoryA(WindowsName(dir.path()).c_str()));
  TakeOutput();
  DirectoryListing(nullptr, nullptr, false);
  const std::string all = TakeOutput();
  EXPECT_NE(all.find("Records"), std::string::npos) << all;
  EXPECT_NE(all.find("people.dbf            5"), std::string::npos) << all;
  EXPECT_NE(all.find("notes.txt       unknown"), std::string::npos) << all;
  EXPECT_NE(all.find("45 bytes in 2 files"), std::string::npos) << all;
  EXPECT_NE(all.find("bytes free on the drive"), std::string::npos) << all;
  DirectoryListing("*.txt", WindowsName(dir.path()).c_str(), false);
  const std::string masked = TakeOutput();
  EXPECT_NE(masked.find("notes.txt               5"), std::string::npos) << masked;
  EXPECT_NE(masked.find("5 bytes in 1 file\n"), std::string::npos) << masked;
}

}  // namespace
