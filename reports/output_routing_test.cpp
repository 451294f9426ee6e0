// The routing of output to the selected devices: the discard device keeps
// the column while the console is off, a shared printer prints once, line
// ends count lines and pages, a printer lays a segment out for the devices
// after it, and a text is written up to its first line end.
#include "reports/output_text.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/console_output.h"
#include "foundation/runtime_settings.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/path_functions.h"
#include "reports/device_references.h"
#include "reports/file_print_driver.h"
#include "reports/null_print_driver.h"
#include "reports/print_state.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// A printer stand-in: lines two high, and a segment laid out five columns at
// a time whatever its width, up to a line end it takes with it; what it
// printed is kept.
class FivePerLinePrinter : public CNullPrintDriver {
 public:
  int32_t GetKind() override { return kPrinterDriverKind; }
  // Two differs from the one line that the console and the print file count, so the line counter
  // shows which device supplied the height.
  long double GetLineHeight() override { return 2; }
  // Keeps the bytes for the tests, then passes them to the null driver, whose inherited column is
  // what the routing reads back.
  int PutText(const char *bytes, size_t length, uint32_t flags, const TextAttributes *attributes) override {
    printed.append(bytes, length);
    return CNullPrintDriver::PutText(bytes, length, flags, attributes);
  }
  int PutSegment(SegmentRequest *request) override {
    const std::string text(request->text, request->length);
    // Without a line end find_first_of gives npos, and the minimum turns that into five: "hello
    // world" stops at 5, "ab\r\ncd" at 2.
    const size_t end = std::min<size_t>(text.find_first_of("\r\n"), 5);
    PutText(request->text, std::min(end, text.size()), 0, nullptr);
    // A line end right at the stop counts as consumed although it is not printed: "ab\r\ncd"
    // prints two bytes and returns 4.
    if (end < text.size() && (text[end] == '\r' || text[end] == '\n'))
      return static_cast<int>(text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1);
    return static_cast<int>(std::min(end, text.size()));
  }
  std::string printed;
};

class OutputRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink captures this fixture, so TearDown must put the previous one back before console_
    // is destroyed.
    previousSink_ = SetConsoleSink([this](const std::string &text) { console_ += text; });
    ThePrintState() = PrintState{};
  }
  void TearDown() override {
    for (int slot = 0; slot < kDeviceReferenceCount; ++slot) {
      IPrintDriver *&reference = DeviceReference(DeviceReferenceSlot(slot));
      // printer_ is a member and may sit in two slots at once, so each slot holding it is emptied
      // first; otherwise DeletePrintDriver would be handed an object that was not allocated for
      // it.
      if (reference == &printer_) reference = nullptr;
      DeletePrintDriver(reference);
    }
    GetRuntimeSettings() = RuntimeSettings{};
    ThePrintState() = PrintState{};
    // The output is ended while the capturing sink is still set, so nothing late from this test
    // reaches the previous sink.
    EndConsoleOutput();
    SetConsoleSink(previousSink_);
  }

  FivePerLinePrinter printer_;
  std::string console_;
  ConsoleSink previousSink_;
  TempDir dir_;
};

TEST_F(OutputRouting, TheDiscardDeviceKeepsTheColumnWhileTheConsoleIsOff) {
  GetRuntimeSettings().consoleOn = false;
  OutputText("abc", 0);
  // With no printer written, the column comes from the discard device, which counted the three
  // characters without showing them.
  EXPECT_EQ(OutputColumn(), 3);
  EXPECT_EQ(console_, "");
  GetRuntimeSettings().consoleOn = true;
  OutputText("de", 0);
  EXPECT_EQ(console_, "de");
}

TEST_F(OutputRouting, APrinterThatTheListingSharesPrintsOnce) {
  DeviceReference(kPrinterDevice) = &printer_;
  DeviceReference(kPrinterOutputDevice) = &printer_;
  // With the printer on and both slots holding the same driver, the routing leaves out the
  // listing's entry and adds only the printer's.
  GetRuntimeSettings().printerOn = true;
  OutputText("once", 0);
  EXPECT_EQ(printer_.printed, "once");
  GetRuntimeSettings().printerOn = false;  // the listing alone still prints
  OutputText("+", 0);
  EXPECT_EQ(printer_.printed, "once+");
  DeviceReference(kPrinterOutputDevice) = nullptr;
  OutputText("-", 0);
  EXPECT_EQ(printer_.printed, "once+") << "the printer is off";
}

TEST_F(OutputRouting, LineEndsCountLinesAndPages) {
  for (int i = 0; i < 65; ++i) OutputLineBreaks(kOutputNoBreakCheck);
  EXPECT_EQ(ThePrintState().line, 65);
  EXPECT_EQ(ThePrintState().pageNumber, 1);
  OutputText("x", kOutputLineEnd | kOutputNoBreakCheck);
  EXPECT_EQ(ThePrintState().line, 0);
  EXPECT_EQ(ThePrintState().pageNumber, 2);
  EXPECT_EQ(OutputColumn(), 0);
}

TEST_F(OutputRouting, ThePrintFileSuppliesTheLineHeightBeforeThePrinter) {
  DeviceReference(kPrinterDevice) = &printer_;
  GetRuntimeSettings().printerOn = true;
  OutputLineBreaks(kOutputNoBreakCheck);
  EXPECT_EQ(ThePrintState().line, 2) << "the printer's lines are two high";
  // Line ends go to the print file before the printers, so its height of one is added to the 2
  // already counted, not the printer's two.
  CreateFilePrintDriver(DeviceReference(kPrintFileDevice), WindowsName(dir_ / "list.txt").c_str());
  OutputLineBreaks(kOutputNoBreakCheck);
  EXPECT_EQ(ThePrintState().line, 3) << "the print file is written first";
}

TEST_F(OutputRouting, APrinterLaysOutASegmentAndTheDevicesAfterItGetWhatItTook) {
  SegmentRequest request;
  request.text = "hello world";
  request.length = 11;
  request.width = 40;
  EXPECT_EQ(OutputSegment(request), 11) << "without a printer the console lays it out";
  EXPECT_EQ(console_, "hello world");
  console_.clear();
  DeviceReference(kPrinterDevice) = &printer_;
  GetRuntimeSettings().printerOn = true;
  CreateFilePrintDriver(DeviceReference(kPrintFileDevice), WindowsName(dir_ / "list.txt").c_str());
  // The printer takes five bytes, and the print file and the console then get just "hello" instead
  // of laying out the eleven themselves.
  EXPECT_EQ(OutputSegment(request), 5);
  EXPECT_EQ(printer_.printed, "hello");
  EXPECT_EQ(console_, "hello");
  request.text = "ab\r\ncd";
  request.length = 6;
  // Four bytes are consumed, but the devices after the printer get "ab" alone; the caller still
  // has the line end to perform.
  EXPECT_EQ(OutputSegment(request), 4);
  EXPECT_EQ(console_, "helloab") << "the printer's line end is the routing's, not the console's";
  // The driver is deleted before the file is read, so that its output is complete, with the
  // closing 0x1A byte.
  DeletePrintDriver(DeviceReference(kPrintFileDevice));
  EXPECT_EQ(TempDir::read(dir_ / "list.txt"), "helloab\x1A");
}

TEST_F(OutputRouting, ATextIsWrittenUpToItsFirstLineEnd) {
  struct Case {
    std::string text;
    size_t consumed;
    bool lineEnded;
    std::string written;
  };
  // A lone CR is consumed without ending the line, while LF, CR LF and LF CR each end it; in "xy"
  // everything is consumed and no line ends.
  const Case cases[] = {
      {"x\ry", 2, false, "x"},  {"x\r\ny", 3, true, "x"}, {"x\n\ry", 3, true, "x"},
      {"x\ny", 2, true, "x"},   {"xy", 2, false, "xy"},
  };
  for (const Case &c : cases) {
    console_.clear();
    // Starting from the opposite of the expected value proves that the call sets the flag itself
    // in both cases.
    bool lineEnded = !c.lineEnded;
    EXPECT_EQ(OutputTextToLineEnd(c.text.data(), 0, c.text.size(), nullptr, lineEnded), c.consumed) << c.text;
    EXPECT_EQ(lineEnded, c.lineEnded) << c.text;
    EXPECT_EQ(console_, c.written) << c.text;
  }
}

}  // namespace
