// The console driver writes into the registered console output window, else
// on the console (foundation/console_output.h); it also tells the output
// layer where a window's cursor went, so "?" and "??" count columns as the
// window shows them.
#include "reports/console_print_driver.h"

#include <cstdio>

#include "foundation/console_output.h"
#include "reports/output_text.h"
#include "shell/frames/console_output_window.h"
#include "shell/frames/display_window.h"

namespace {

class ConsoleColumnListener : public IConsoleOutputLayer {
 public:
  void SetConsoleColumn(int32_t column) override { SetOutputColumn(column); }
};

ConsoleColumnListener &TheConsoleColumnListener() {
  static ConsoleColumnListener listener;
  return listener;
}

[[maybe_unused]] const bool consoleColumnListenerInstalled =
    (SetConsoleOutputLayer(&TheConsoleColumnListener()), true);

}  // namespace

void CConsolePrintDriver::WriteText(const std::string &text) {
  if (CDisplayWindow *window = ConsoleOutputWindow()) {
    window->WriteText(text.data(), 0, static_cast<int32_t>(text.size()), kNormalAttribute);
    return;
  }
  WriteConsoleText(text);
}

void CConsolePrintDriver::EndLine() {
  if (CDisplayWindow *window = ConsoleOutputWindow()) {
    window->WriteText("", kWriteReturn | kWriteNewLine, 0, kNormalAttribute);
    return;
  }
  EndConsoleLine();
}

void CConsolePrintDriver::Flush() {
  if (!ConsoleOutputWindow()) std::fflush(stdout);
}
