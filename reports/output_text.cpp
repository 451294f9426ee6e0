// The routing of text output to the selected devices.
#include "reports/output_text.h"

#include <cmath>

#include "foundation/runtime_settings.h"
#include "reports/console_page_pause.h"
#include "reports/console_print_driver.h"
#include "reports/device_references.h"
#include "reports/null_print_driver.h"
#include "reports/print_state.h"
#include "script/vm/break_check.h"
#include "shell/frames/console_output_window.h"
#include "shell/frames/display_window.h"

namespace {

// The screen and the discard device of a run before start-up made them.
IPrintDriver &BareConsole() {
  // The object is made on the first call and kept for the rest of the run, so its column carries
  // over from one write to the next.
  static CConsolePrintDriver console;
  return console;
}
IPrintDriver &BareDiscard() {
  static CNullPrintDriver discard;
  return discard;
}

// One entry of a write's device list. The driver is borrowed, not owned; `printer` marks the
// devices whose column and layout win over the others', `console` the one that may pause at a
// page.
struct RoutedDevice {
  IPrintDriver *driver;
  bool printer;
  bool console;
};

// The selected devices, at most five, in the order of a write.
class CRoutedDevices {
 public:
  // Builds the list afresh for each write, so a changed setting or device reference counts from
  // the next write on. Either the console or the discard device is always added last, so the list
  // is not empty and a column can always be read. Print file, two printers, alternate file and
  // that last one fill the five places.
  CRoutedDevices(unsigned held, bool printFileFirst) {
    const RuntimeSettings &settings = GetRuntimeSettings();
    IPrintDriver *printer = DeviceReference(kPrinterDevice);
    IPrintDriver *printerOutput = DeviceReference(kPrinterOutputDevice);
    IPrintDriver *printFile = DeviceReference(kPrintFileDevice);
    if (printFileFirst) Add(printFile, false);
    // When both slots hold one driver and the printer is on, the entry below adds it; adding it
    // here too would print everything twice. With the printer off, the listing's driver still gets
    // the text.
    if (!(settings.printerOn && printerOutput == printer)) Add(printerOutput, true);
    // SET PRINTER ON made the printer device (error 266 without one).
    if (settings.printerOn) Add(printer, true);
    if (!printFileFirst) Add(printFile, false);
    if (settings.alternateOn && !(held & kHoldLogEcho)) Add(DeviceReference(kAlternateDevice), false);
    if (settings.consoleOn && !(held & kHoldConsoleEcho)) {
      IPrintDriver *console = DeviceReference(kConsoleDevice);
      Add(console ? console : &BareConsole(), false, true);
    } else {
      IPrintDriver *discard = DeviceReference(kDiscardDevice);
      Add(discard ? discard : &BareDiscard(), false);
    }
  }
  const RoutedDevice *begin() const { return m_devices; }
  const RoutedDevice *end() const { return m_devices + m_count; }

 private:
  // A null driver is a device that is not set up and takes no place in the list, so the loops can
  // call each driver unchecked.
  void Add(IPrintDriver *driver, bool printer, bool console = false) {
    if (driver) m_devices[m_count++] = {driver, printer, console};
  }

  RoutedDevice m_devices[5];
  int m_count = 0;
};

// Drivers get the flags without the line-end bits, because the routing ends the line once itself,
// over all devices and with the counters.
constexpr uint32_t kDriverFlagsMask = ~kOutputLineEnd;

// The text a printer took, as the devices after it get it: its line end is
// the routing's to perform.
size_t WithoutTrailingLineEnd(const char *text, size_t length) {
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) --length;
  return length;
}

}  // namespace

// The column is read back from the devices after the write. Printers come first in this order, so
// once one is written the later devices no longer change it: a printer at 10 and a console at 12
// leave 10. Without a printer each device overwrites it and the last one, console or discard,
// decides.
void OutputTextWithAttributes(const char *text, uint32_t flags, size_t length, const TextAttributes *attributes,
                              unsigned held) {
  PrintState &state = ThePrintState();
  long double column = state.column;
  bool printerWritten = false;
  for (const RoutedDevice &device : CRoutedDevices(held, false)) {
    PutTextSplitOnControls(*device.driver, text, length, flags & kDriverFlagsMask, attributes);
    if (device.printer || !printerWritten) column = device.driver->GetColumn();
    printerWritten |= device.printer;
  }
  state.column = static_cast<int32_t>(column);
  // Both bits must be set, hence the comparison; a plain test for non-zero would also take the
  // return alone as a line end.
  if ((flags & kOutputLineEnd) == kOutputLineEnd) {
    OutputLineBreaks(flags, held);
  } else if (flags & kOutputReturn) {
    // The return alone brings the next text back to the line's start, as
    // the output window takes it: a running count writes over itself.
    for (const RoutedDevice &device : CRoutedDevices(held, true)) device.driver->CarriageReturn();
    state.column = 0;
  }
}

void OutputText(const std::string &text, uint32_t flags, unsigned held) {
  const TextAttributes none;
  OutputTextWithAttributes(text.data(), flags, text.size(), &none, held);
}

// Relies on the printers standing first in the list. If two different printers are selected, each
// lays out the whole request and the second one's count is what the others print and the caller
// gets.
int OutputSegment(SegmentRequest &request, unsigned held) {
  PrintState &state = ThePrintState();
  long double column = state.column;
  bool printerWritten = false;
  int consumed = 0;
  int32_t lineEnded = 0;
  for (const RoutedDevice &device : CRoutedDevices(held, false)) {
    if (printerWritten && !device.printer) {
      PutTextSplitOnControls(*device.driver, request.text, WithoutTrailingLineEnd(request.text, consumed),
                             request.flags & kDriverFlagsMask, &request.attributes);
      continue;
    }
    // Each driver works on its own copy, since it writes results into the request; the caller's
    // flags stay whole and the next device starts from the same input.
    SegmentRequest own = request;
    own.flags &= kDriverFlagsMask;
    consumed = device.driver->PutSegment(&own);
    lineEnded = own.lineEnded;
    column = device.driver->GetColumn();
    printerWritten |= device.printer;
  }
  state.column = static_cast<int32_t>(column);
  request.lineEnded = lineEnded;
  return consumed;
}

// The line end is only reported, not performed: the caller acts on lineEnded. Text that is not
// empty always consumes at least one byte, so a caller can loop over the rest.
size_t OutputTextToLineEnd(const char *text, uint32_t flags, size_t length, const TextAttributes *attributes,
                           bool &lineEnded) {
  lineEnded = false;
  size_t end = 0, consumed = length;
  for (; end < length; ++end) {
    if (text[end] == '\n') {
      // The second byte is looked at only inside the length. A CR LF split over two calls still
      // ends one line: "x\r" consumes 2 without a line end, then "\n" ends it.
      consumed = end + 1 < length && text[end + 1] == '\r' ? end + 2 : end + 1;
      lineEnded = true;
      break;
    }
    if (text[end] == '\r') {
      lineEnded = end + 1 < length && text[end + 1] == '\n';
      consumed = end + (lineEnded ? 2 : 1);
      break;
    }
  }
  OutputTextWithAttributes(text, flags & kDriverFlagsMask, end, attributes);
  return consumed;
}

void OutputLineBreaks(uint32_t flags, unsigned held) {
  long double height = 0;
  bool first = true;
  CRoutedDevices devices(held, true);
  for (const RoutedDevice &device : devices) {
    // The pause comes before the console's own new line, and only the console entry triggers it.
    if (device.console && (flags & kOutputPagePause)) ConsolePagePause();
    device.driver->NewLine();
    // The first device in this order sets the height, the print file if there is one, so several
    // devices still advance the page by one line's height.
    if (first) height = device.driver->GetLineHeight();
    first = false;
  }
  PrintState &state = ThePrintState();
  state.column = 0;
  state.line += static_cast<int32_t>(std::lround(height));
  if (state.pageLength > 0 && state.line >= state.pageLength) {
    ++state.pageNumber;
    state.line -= state.pageLength;
  }
  if (!(flags & kOutputNoBreakCheck)) CheckForBreakNow();
}

// The devices get the column with its fraction, while the print state keeps the whole part, so
// 10.7 is kept as 10.
void OutputGoToColumn(long double column, uint32_t) {
  for (const RoutedDevice &device : CRoutedDevices(0, true)) {
    IPrintDriver *driver = device.driver;
    GoToDeviceColumn(driver, column);
  }
  ThePrintState().column = static_cast<int32_t>(column);
}

int OutputColumn() { return ThePrintState().column; }

// Changes only the kept column and moves no device; a negative value becomes 0.
void SetOutputColumn(int value) { ThePrintState().column = value < 0 ? 0 : value; }

void ClearResultsPane(char fill) {
  // The cast keeps a fill of 255 at 255 where char is signed, instead of letting it turn into -1.
  if (CDisplayWindow *pane = ConsoleOutputWindow()) pane->Clear(static_cast<uint8_t>(fill), kNormalAttribute);
}
