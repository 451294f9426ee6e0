// The console, file and null drivers and the helpers every character device
// shares: what a file receives for each positioned operation, the end-of-file
// mark, marks and repeats, a file that fails to close, the tab stops, word
// wrap to a width and a segment's layout across tabs; and the device
// references' sharing.
#include "reports/print_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "foundation/runtime_settings.h"
#include "foundation/tab_stops.h"
#include "platform/mfc/file_call_table.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/path_functions.h"
#include "reports/device_references.h"
#include "reports/file_print_driver.h"
#include "reports/null_print_driver.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Runs real drivers and checks what they leave behind: the bytes in a temporary file, the tracked
// line and column, and the state of the shared device references. The file tests work through this
// fixture, and most of them compare a table of cases. Two tests replace the process-wide file call
// table to watch writes or make a close fail, and put the kernel table back before they end. The
// device references are also process-wide, so a test that fills one has to empty it again for the
// tests that follow.
class FilePrintDriverTest : public ::testing::Test {
 protected:
  // Runtime settings are global, so a backward-move setting made by one test would otherwise carry
  // over into the next.
  void TearDown() override { GetRuntimeSettings() = RuntimeSettings{}; }
  // A driver on a new file of the directory, positioned by `setUp`, whose
  // later output `act` writes; the bytes `act` added.
  std::string Written(const std::function<void(CFilePrintDriver &)> &setUp,
                      const std::function<void(CFilePrintDriver &)> &act, const char *name = "out.txt") {
    const std::string path = dir / name;
    CFilePrintDriver driver;
    driver.SetDevice(WindowsName(path).c_str());
    driver.Open();
    setUp(driver);
    // Measured while the driver is still open, so the bytes from `setUp` must have reached the
    // file by now; any held back would be counted as written by `act`.
    const size_t before = TempDir::read(path).size();
    act(driver);
    // Closing without the end-of-file mark keeps the result down to what `act` wrote.
    driver.Close(true);
    return TempDir::read(path).substr(before);
  }
  // Google Test builds a new fixture object for each test, so files are shared between the cases
  // of one test but not between tests.
  TempDir dir;
};

TEST_F(FilePrintDriverTest, PositionedOperationsWriteWhatTheyMove) {
  struct Case {
    const char *what;
    // The line is assigned with SetLine, while the column is reached by printing that many dots.
    long double startColumn, startLine;
    bool eject;
    std::function<int(CFilePrintDriver &)> act;
    std::string bytes;
    long double column, line;
  };
  const Case cases[] = {
      {"column 300 from 0: every blank", 0, 0, false, [](auto &d) { return d.GoToColumn(300); },
       std::string(300, ' '), 300, 0},
      {"column 5 from 10: back through CR", 10, 0, false, [](auto &d) { return d.GoToColumn(5); },
       "\r" + std::string(5, ' '), 5, 0},
      {"the same column: nothing", 4, 0, false, [](auto &d) { return d.GoToColumn(4); }, "", 4, 0},
      {"line 2 from 5, no eject: stays", 0, 5, false, [](auto &d) { return d.GoToLine(2); }, "", 0, 5},
      {"line 2 from 5, eject: new page first", 0, 5, true, [](auto &d) { return d.GoToLine(2); },
       "\f\r\n\r\n", 0, 2},
      {"a tab b with tabs expanded", 0, 0, false,
       [](auto &d) { return d.PutText("a\tb", 3, kOutputExpandTabs, nullptr); }, "a       b", 9, 0},
      {"a tab b as it stands", 0, 0, false, [](auto &d) { return d.PutText("a\tb", 3, 0, nullptr); }, "a\tb", 3,
       0},
      {"raw bytes keep the column", 3, 0, false, [](auto &d) { return d.PutRaw("\x1b@", 2); }, "\x1b@", 3, 0},
      {"line feed keeps the column", 3, 1, false, [](auto &d) { return d.LineFeed(); }, "\n", 3, 2},
      {"text at line 1 column 2", 0, 0, false, [](auto &d) { return d.TextAt(1, 2, "x", 1); }, "\r\n  x", 3, 1},
  };
  for (const Case &c : cases) {
    // Assigned for each case, so the one case that ejects does not affect those after it.
    GetRuntimeSettings().ejectOnBackwardMove = c.eject;
    // No case expects -1, so a position that was not read back shows up as a failure.
    long double column = -1, line = -1;
    int result = 0;
    const std::string bytes = Written(
        [&](CFilePrintDriver &d) {
          d.BeginOutput();
          d.SetLine(c.startLine);
          if (c.startColumn > 0) d.PutText(std::string(static_cast<size_t>(c.startColumn), '.').c_str(),
                                           static_cast<size_t>(c.startColumn), 0, nullptr);
        },
        [&](CFilePrintDriver &d) {
          // The result and position are taken here because the driver is local to `Written` and is
          // gone once that returns.
          result = c.act(d);
          column = d.GetColumn();
          line = d.GetLine();
        });
    // A backward line move that stays put because ejecting is off must still report success.
    EXPECT_EQ(result, 1) << c.what;
    EXPECT_EQ(bytes, c.bytes) << c.what;
    EXPECT_EQ(column, c.column) << c.what;
    EXPECT_EQ(line, c.line) << c.what;
  }
}

// Every byte the file calls write, wherever it goes.
std::string bytesWritten;
// Forwards through the kernel table and not the installed one, which would lead straight back into
// this function.
BOOL WriteFileNoting(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  // Notes the bytes requested before the call is made, whatever the call then reports. This also
  // covers NUL, whose output cannot be read back.
  bytesWritten.append(static_cast<const char *>(buffer), count);
  return KernelFileCalls().pfnWriteFile(file, buffer, count, written, overlapped);
}

TEST_F(FilePrintDriverTest, AnOrdinaryFileEndsWithOneEndOfFileMarkADeviceAndAnAbortWithNone) {
  struct Case {
    std::string name;
    std::function<void(CFilePrintDriver &)> end;
    std::string written;
  };
  const Case cases[] = {
      {WindowsName(dir / "plain.txt"), [](auto &d) { d.Close(false); }, "text\x1A"},
      {WindowsName(dir / "unmarked.txt"), [](auto &d) { d.Close(true); }, "text"},
      {"NUL", [](auto &d) { d.Close(false); }, "text"},  // a device
      {WindowsName(dir / "aborted.txt"), [](auto &d) { d.AbortDocument(); }, "text"},
  };
  // A copy of the kernel table, so the other file calls keep working and just the write is
  // replaced.
  FileCallTable noting = KernelFileCalls();
  noting.pfnWriteFile = WriteFileNoting;
  InstallFileCallTable(noting);
  for (const Case &c : cases) {
    bytesWritten.clear();
    CFilePrintDriver driver;
    driver.SetDevice(c.name.c_str());
    driver.Open();
    driver.PutText("text", 4, 0, nullptr);
    c.end(driver);
    EXPECT_FALSE(driver.IsOpen()) << c.name;
    // This close asks for a mark, so a driver that forgot it was closed would turn the "text" of
    // the unmarked and aborted cases into "text\x1A".
    driver.Close(false);  // closing again adds nothing
    EXPECT_EQ(bytesWritten, c.written) << c.name;
  }
  // The checks above are EXPECTs, which do not leave the test early, so a failing case still gets
  // here and the kernel table is restored.
  InstallFileCallTable(KernelFileCalls());
  EXPECT_EQ(TempDir::read(dir / "plain.txt"), "text\x1A");
}

TEST_F(FilePrintDriverTest, TheNameDescriptionAndKindSayWhatItIs) {
  CFilePrintDriver driver;
  driver.SetDevice("D:\\LISTING.TXT");
  // Eight bytes hold seven characters and the terminator, so the name is cut after "D:\LIST".
  char name[8];
  driver.GetDeviceName(name, sizeof name);
  EXPECT_STREQ(name, "D:\\LIST") << "cut to the buffer, terminated";
  char description[64];
  driver.GetDescription(description, sizeof description);
  EXPECT_STREQ(description, "FILE D:\\LISTING.TXT");
  EXPECT_EQ(driver.GetKind(), kFileDriverKind);
  EXPECT_EQ(driver.PutText("x", 1, 0, nullptr), 0) << "no file is open";
}

TEST_F(FilePrintDriverTest, AMarkedStretchRepeatsAndADroppedMarkIsOverwritten) {
  EXPECT_EQ(Written([](auto &) {},
                    [](CFilePrintDriver &d) {
                      d.PutText("head|", 5, 0, nullptr);
                      d.MarkOutput();
                      d.PutText(std::string(1500, 'r').c_str(), 1500, 0, nullptr);
                      // The count is of extra copies: the 1500 bytes already written plus two
                      // repeats make 4500, and later text follows the last copy.
                      d.RepeatMarkedOutput(2);
                      d.PutText("|tail", 5, 0, nullptr);
                    }),
            "head|" + std::string(4500, 'r') + "|tail");
  EXPECT_EQ(Written([](auto &) {},
                    [](CFilePrintDriver &d) {
                      d.PutText("keep", 4, 0, nullptr);
                      d.MarkOutput();
                      d.PutText("drop", 4, 0, nullptr);
                      // Dropping the mark takes the write position back to where it was set.
                      // "over" is as long as "drop", so it replaces it completely.
                      d.DropMark();
                      d.PutText("over", 4, 0, nullptr);
                    }),
            "keepover");
}

TEST_F(FilePrintDriverTest, ANewTargetReopensAnOpenDriverAndAppendingNeedsTheFile) {
  CFilePrintDriver driver;
  driver.SetDevice(WindowsName(dir / "first.txt").c_str());
  driver.Open();
  driver.PutText("one", 3, 0, nullptr);
  // Changing the target of an open driver finishes the first file, end mark included, and opens
  // the second without another Open call.
  driver.SetDevice(WindowsName(dir / "second.txt").c_str());
  EXPECT_TRUE(driver.IsOpen());
  driver.PutText("two", 3, 0, nullptr);
  driver.Close(false);
  EXPECT_EQ(TempDir::read(dir / "first.txt"), "one\x1A");
  EXPECT_EQ(TempDir::read(dir / "second.txt"), "two\x1A");

  // The driver is closed at this point, so naming a target must not create the file; otherwise the
  // append below would find one and raise nothing.
  driver.SetDevice(WindowsName(dir / "missing.txt").c_str());
  EXPECT_EQ(RaisedError([&] { driver.OpenForAppend(); }), 7);
  driver.SetDevice(WindowsName(dir / "second.txt").c_str());
  driver.OpenForAppend();
  driver.PutText("+", 1, 0, nullptr);
  // No new mark is asked for, so the four bytes "two\x1A" become the four bytes "two+".
  driver.Close(true);
  EXPECT_EQ(TempDir::read(dir / "second.txt"), "two+") << "the end mark gives way to what is appended";
}

// A close the system refuses.
BOOL CloseHandleFailing(HANDLE handle) {
  // The handle is really closed first, so the simulated failure leaks nothing. The error code is
  // set afterwards because the real call could overwrite it.
  KernelFileCalls().pfnCloseHandle(handle);
  SetLastError(ERROR_WRITE_FAULT);
  return FALSE;
}

TEST_F(FilePrintDriverTest, AFileThatFailsToCloseRaisesItsErrorNamingTheFile) {
  const std::string name = WindowsName(dir / "alt.txt");
  // Bound by reference to the shared slot, so the changes made by creating and deleting the driver
  // are visible through this name.
  IPrintDriver *&alternate = DeviceReference(kAlternateDevice);
  CreateFilePrintDriver(alternate, name.c_str());
  alternate->PutText("x", 1, 0, nullptr);
  // Installed after the driver has been created and written to, so the failure falls on the close
  // made by the deletion.
  FileCallTable failing = KernelFileCalls();
  failing.pfnCloseHandle = CloseHandleFailing;
  InstallFileCallTable(failing);
  const int error = RaisedError([&] { DeletePrintDriver(alternate); });
  InstallFileCallTable(KernelFileCalls());
  EXPECT_NE(error, 0) << "the failure is not swallowed";
  EXPECT_NE(GetErrorText().find("alt.txt"), std::string::npos) << GetErrorText();
  EXPECT_EQ(alternate, nullptr) << "the driver went all the same";
}

TEST(TabStops, EveryEightColumnsUpTo248) {
  struct Case {
    long double column, next, previous;
  };
  // The next stop is strictly later and the previous strictly earlier up to 248: column 8 gives 16
  // and 0. Past 248 there are no more stops, so the next one is the column itself, as 250 gives
  // 250.
  for (const Case &c : {Case{0, 8, 0}, Case{7, 8, 0}, Case{8, 16, 0}, Case{9, 16, 8}, Case{247.5L, 248, 240},
                        Case{248, 248, 240}, Case{250, 250, 248}, Case{252, 252, 248}}) {
    EXPECT_EQ(NextTabStop(c.column), c.next) << static_cast<double>(c.column);
    EXPECT_EQ(PreviousTabStop(c.column), c.previous) << static_cast<double>(c.column);
  }
}

TEST(WrapToWidth, FillsOneLineOfWordsThatFit) {
  struct Case {
    const char *text;
    size_t width;
    bool breakWords;
    std::string placed;
    uint16_t consumed;
    int32_t notAtTab, lineEnded;
  };
  // At width 8 "hello wo" fills the line, then the unfinished word is taken back, leaving six
  // bytes. At width 3 without breaking, nothing is placed or consumed, which callers must treat as
  // an end or loop forever. Blanks and a line end swallowed after a full line, 5 + 3 + 2 = 10
  // bytes, leave `lineEnded` at 0. The control character literal is split because "b" would
  // otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"hello world", 8, false, "hello ", 6, 1, 0},
      {"hello world", 3, true, "hel", 3, 1, 0},
      {"hello world", 3, false, "", 0, 1, 0},
      {"hello world", 11, false, "hello world", 11, 1, 0},
      {"hello world", 5, false, "hello", 6, 1, 0},          // the blank after a full line goes with it
      {"hello   \r\nnext", 5, false, "hello", 10, 1, 0},   // blanks and one line end after a full line
      {"ab\r\ncd", 10, false, "ab", 4, 1, 1},
      {"ab\n\rcd", 10, false, "ab", 4, 1, 1},
      {"ab\tcd", 10, false, "ab", 2, 0, 0},
      {"a\x01" "b c", 10, false, "ab c", 5, 1, 0},        // other controls are dropped
      {"  indented", 4, true, "  ", 2, 1, 0},            // a word behind blanks is never cut
      {"one longword", 6, true, "one ", 4, 1, 0},
  };
  for (const Case &c : cases) {
    char out[kWrapBufferSize];
    // Starting values that no case expects reveal an output the function failed to set.
    uint16_t consumed = 99;
    int32_t notAtTab = 9, lineEnded = 9;
    const size_t placed = WrapToWidth(c.text, std::strlen(c.text), c.width, c.breakWords, consumed, notAtTab,
                                      lineEnded, out, sizeof out);
    // The output is not terminated, so the string is built from the returned count.
    EXPECT_EQ(std::string(out, placed), c.placed) << c.text << " at " << c.width;
    EXPECT_EQ(consumed, c.consumed) << c.text << " at " << c.width;
    EXPECT_EQ(notAtTab, c.notAtTab) << c.text << " at " << c.width;
    EXPECT_EQ(lineEnded, c.lineEnded) << c.text << " at " << c.width;
  }
}

TEST_F(FilePrintDriverTest, ASegmentLaysOutItsPiecesAcrossTabsWithinItsWidth) {
  struct Case {
    const char *text;
    long double width;
    std::string bytes;
    int consumed;
  };
  // The count includes bytes that are not printed. At width 6 the stop at 8 is out of reach, yet
  // the tab is used up: 2 + 1 = 3. The CR LF is consumed as well, 10 + 2 = 12, but not written,
  // since ending the line is left to the caller.
  const Case cases[] = {
      {"ab\tcd", 20, "ab      cd", 5},
      {"ab\tcd ef", 9, "ab      ", 3},  // the stop at 8 leaves one column: "cd" waits
      {"ab\tcd", 6, "ab", 3},           // the stop lies beyond the width: the line is full
      {"first line\r\nsecond", 40, "first line", 12},
      {"toolongword", 4, "tool", 4},
  };
  for (const Case &c : cases) {
    int consumed = 0;
    const std::string bytes = Written([](auto &) {},
                                      [&](CFilePrintDriver &d) {
                                        SegmentRequest request;
                                        request.width = c.width;
                                        request.flags = kOutputExpandTabs;
                                        request.text = c.text;
                                        request.length = static_cast<uint16_t>(std::strlen(c.text));
                                        // Breaking applies to the first piece alone; after a tab,
                                        // a word that does not fit is left for the next line.
                                        request.breakWords = 1;
                                        consumed = d.PutSegment(&request);
                                      });
    EXPECT_EQ(bytes, c.bytes) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;
  }
}

TEST(NullPrintDriver, KeepsItsPlaceAsADeviceWould) {
  CNullPrintDriver driver;
  char name[16];
  driver.GetDeviceName(name, sizeof name);
  EXPECT_STREQ(name, "NULL");
  EXPECT_EQ(driver.GetKind(), kNullDriverKind);
  driver.PutText("abc", 3, 0, nullptr);
  EXPECT_EQ(driver.GetColumn(), 3);
  driver.PutText("\t", 1, kOutputExpandTabs, nullptr);
  EXPECT_EQ(driver.GetColumn(), 8) << "a tab moves to its stop, as on the screen";
  driver.LineFeed();
  EXPECT_EQ(driver.GetLine(), 1);
  EXPECT_EQ(driver.GetColumn(), 8);
  driver.GoToLine(4);
  EXPECT_EQ(driver.GetLine(), 4);
  EXPECT_EQ(driver.GetColumn(), 8) << "line feeds keep the column";
  driver.NewPage();
  EXPECT_EQ(driver.GetLine(), 0);
  EXPECT_EQ(driver.GetColumn(), 0);
  // Has to come after the output above, because it is that output which makes a second start fail.
  EXPECT_EQ(driver.StartDocument("x"), 0) << "the document started with the first output";
}

TEST(DeviceReferences, ASharedDriverGoesWithItsLastReference) {
  IPrintDriver *&printer = DeviceReference(kPrinterDevice);
  IPrintDriver *&output = DeviceReference(kPrinterOutputDevice);
  CreateNullPrintDriver(printer);
  CopyDeviceReference(output, printer);
  EXPECT_EQ(output, printer);
  DeletePrintDriver(printer);
  EXPECT_EQ(printer, nullptr);
  // An ASSERT, because the next statement dereferences the pointer.
  ASSERT_NE(output, nullptr) << "the printer output still holds it";
  output->PutText("still there", 11, 0, nullptr);
  // Releasing the last reference also leaves both slots empty, which the next test relies on.
  DeletePrintDriver(output);
  EXPECT_EQ(output, nullptr);
}

TEST(DeviceReferences, SharingThePrinterNeedsOne) {
  // With no printer driver to share, the copy must raise the error and leave the target reference
  // null.
  EXPECT_EQ(RaisedError([] { CopyDeviceReference(DeviceReference(kPrinterOutputDevice), DeviceReference(kPrinterDevice)); }),
            266);
  EXPECT_EQ(DeviceReference(kPrinterOutputDevice), nullptr);
}

}  // namespace
