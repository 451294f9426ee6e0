// The routing of text output to the active devices.
#include "reports/output_text.h"

#include "foundation/runtime_settings.h"
#include "reports/console_print_driver.h"
#include "reports/print_driver.h"
#include "shell/frames/console_output_window.h"
#include "shell/frames/display_window.h"

namespace {

int column = 0;

// The screen of a run before start-up made the console driver.
CPrintDriver &BareConsole() {
  static CConsolePrintDriver console;
  return console;
}

// Calls `write` for every device the output reaches.
template <typename Write>
void ForEachActiveDevice(unsigned held, Write write) {
  const RuntimeSettings &settings = GetRuntimeSettings();
  if (settings.consoleOn && !(held & kHoldConsoleEcho)) {
    CPrintDriver *screen = DeviceReference(kOutputDevice);
    write(screen ? *screen : BareConsole());
  }
  CPrintDriver *script = DeviceReference(kScriptOutputDevice);
  if (settings.alternateOn && script && !(held & kHoldLogEcho)) write(*script);
  CPrintDriver *printer = DeviceReference(kPrinterDevice);
  if (settings.printerOn && printer) write(*printer);
  CPrintDriver *listingPrinter = DeviceReference(kListingPrinterDevice);
  if (listingPrinter && !(settings.printerOn && listingPrinter == printer)) write(*listingPrinter);
  if (CPrintDriver *listingFile = DeviceReference(kListingFileDevice)) write(*listingFile);
}

}  // namespace

void OutputText(const std::string &text, int flags, unsigned held) {
  if (!text.empty()) {
    // Counted first: the console output window then sets the column its
    // cursor reached, which differs once a row wraps.
    column += static_cast<int>(text.size());
    ForEachActiveDevice(held, [&](CPrintDriver &device) { device.WriteText(text); });
  }
  if (flags & kOutputEndsLine) OutputLineBreaks(1, held);
}

void OutputLineBreaks(int count, unsigned held) {
  for (int i = 0; i < count; ++i) ForEachActiveDevice(held, [](CPrintDriver &device) { device.EndLine(); });
  if (count > 0) column = 0;
}

int OutputColumn() { return column; }

void SetOutputColumn(int value) { column = value < 0 ? 0 : value; }

void ClearResultsPane(char fill) {
  if (CDisplayWindow *pane = ConsoleOutputWindow()) pane->Clear(static_cast<uint8_t>(fill), kNormalAttribute);
}
