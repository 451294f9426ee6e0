// The console driver writes into the registered console output window, else
// on the console (foundation/console_output.h); it also tells the print state
// where a window's cursor went, so "?" and "??" count columns as the window
// shows them.
#include "reports/console_print_driver.h"

#include <cmath>
#include <string>

#include "foundation/console_output.h"
#include "foundation/tab_stops.h"
#include "reports/console_page_pause.h"
#include "reports/print_state.h"
#include "shell/frames/console_output_window.h"
#include "shell/frames/display_window.h"

namespace {

class ConsoleColumnListener : public IConsoleOutputLayer {
 public:
  void SetConsoleColumn(int32_t column) override { ThePrintState().column = column < 0 ? 0 : column; }
  void ConsolePagePause() override { ::ConsolePagePause(); }
};

ConsoleColumnListener &TheConsoleColumnListener() {
  static ConsoleColumnListener listener;
  return listener;
}

[[maybe_unused]] const bool consoleColumnListenerInstalled =
    (SetConsoleOutputLayer(&TheConsoleColumnListener()), true);

// The window's write flags that the driver passes on: tabs and the pause.
constexpr uint32_t kConsoleWriteFlags = kOutputPagePause | kOutputExpandTabs;

}  // namespace

int CConsolePrintDriver::PutText(const char *bytes, size_t length, uint32_t flags, const TextAttributes *) {
  if (CDisplayWindow *window = ConsoleOutputWindow()) {
    window->WriteText(bytes, flags & kConsoleWriteFlags, static_cast<int32_t>(length), kNormalAttribute);
    return 1;
  }
  // A move to the right shows as blanks only once text follows it, as a
  // window's cursor move shows nothing by itself.
  if (length == 0) return 1;
  std::string text(m_column > m_writtenColumn ? static_cast<size_t>(std::ceil(m_column - m_writtenColumn)) : 0, ' ');
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] == '\t' && (flags & kOutputExpandTabs)) {
      const long double stop = NextTabStop(m_column);
      text.append(static_cast<size_t>(stop - m_column), ' ');
      m_column = stop;
      continue;
    }
    text += bytes[i];
    ++m_column;
  }
  WriteConsoleText(text);
  m_writtenColumn = m_column;
  return 1;
}

int CConsolePrintDriver::CarriageReturn() {
  if (CDisplayWindow *window = ConsoleOutputWindow()) {
    window->SetCursorRowCol(window->CursorRow(), 0, -1);
    return 1;
  }
  // Standard output cannot go back: a new line starts instead.
  if (m_writtenColumn > 0) NewLine();
  m_column = 0;
  return 1;
}

int CConsolePrintDriver::NewLine() {
  if (CDisplayWindow *window = ConsoleOutputWindow()) {
    window->WriteText("", kWriteReturn | kWriteNewLine, 0, kNormalAttribute);
    return 1;
  }
  EndConsoleLine();
  m_column = m_writtenColumn = 0;
  ++m_line;
  return 1;
}

int CConsolePrintDriver::LineFeed() {
  if (CDisplayWindow *window = ConsoleOutputWindow()) {
    window->WriteText("", kWriteNewLine, 0, kNormalAttribute);
    return 1;
  }
  // Standard output keeps no column across a line: the blanks do.
  const long double column = m_column;
  NewLine();
  return GoToColumn(column);
}

int CConsolePrintDriver::GoToColumn(long double column) {
  if (CDisplayWindow *window = ConsoleOutputWindow()) {
    window->SetCursorRowCol(window->CursorRow(), static_cast<int32_t>(column), -1);
    return 1;
  }
  if (column < m_writtenColumn) CarriageReturn();
  m_column = column;
  return 1;
}

int CConsolePrintDriver::GoToLine(long double line) {
  if (CDisplayWindow *window = ConsoleOutputWindow()) {
    window->SetCursorRowCol(static_cast<int32_t>(line), window->CursorColumn(), -1);
    return 1;
  }
  while (m_line < line) LineFeed();
  return 1;
}

int CConsolePrintDriver::TextAt(long double line, long double column, const char *bytes, size_t length) {
  GoToLine(line);
  GoToColumn(column);
  return PutText(bytes, length, 0, nullptr);
}

long double CConsolePrintDriver::GetLine() {
  const CDisplayWindow *window = ConsoleOutputWindow();
  return window ? window->CursorRow() : m_line;
}

long double CConsolePrintDriver::GetColumn() {
  const CDisplayWindow *window = ConsoleOutputWindow();
  return window ? window->CursorColumn() : m_column;
}
