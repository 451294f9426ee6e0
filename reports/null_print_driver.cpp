/*
 * Tracks a print position without producing any output. Text and movement calls first pass through
 * BeginOutput, which opens a document if needed and zeroes the position at a page start, and then
 * adjust m_line and m_column.
 */
#include "reports/null_print_driver.h"

#include "foundation/runtime_settings.h"
#include "foundation/tab_stops.h"

int CNullPrintDriver::Close(bool) { return EndDocument(); }

int CNullPrintDriver::StartDocument(const char *) {
  // A second start returns 0 and keeps the position.
  if (m_documentStarted) return 0;
  m_line = m_column = 0;
  m_atPageStart = true;
  m_documentStarted = true;
  return 1;
}

int CNullPrintDriver::EndDocument() {
  m_documentStarted = false;
  return 1;
}

int CNullPrintDriver::BeginOutput() {
  if (!m_documentStarted) StartDocument("");
  if (m_atPageStart) {
    m_atPageStart = false;
    m_line = m_column = 0;
  }
  return 1;
}

// Tabs advance the column to their stops, as the console shows them, so the
// column the discard device supplies matches the screen's.
int CNullPrintDriver::PutText(const char *bytes, size_t length, uint32_t flags, const TextAttributes *) {
  BeginOutput();
  // Without kOutputExpandTabs a tab counts one column: "a\tb" from column 0 ends at 3.
  for (size_t i = 0; i < length; ++i)
    m_column = bytes[i] == '\t' && (flags & kOutputExpandTabs) ? NextTabStop(m_column) : m_column + 1;
  return 1;
}

int CNullPrintDriver::PutSegment(SegmentRequest *request) {
  BeginOutput();
  return PutSegmentOnCharacterDevice(*this, *request);
}

int CNullPrintDriver::CarriageReturn() {
  BeginOutput();
  m_column = 0;
  return 1;
}

int CNullPrintDriver::NewLine() {
  BeginOutput();
  m_column = 0;
  ++m_line;
  return 1;
}

int CNullPrintDriver::LineFeed() {
  BeginOutput();
  ++m_line;
  return 1;
}

int CNullPrintDriver::NewPage() {
  BeginOutput();
  m_line = m_column = 0;
  return 1;
}

int CNullPrintDriver::GoToColumn(long double column) {
  BeginOutput();
  m_column = column;
  return 1;
}

int CNullPrintDriver::GoToLine(long double line) {
  BeginOutput();
  if (line < m_line && GetRuntimeSettings().ejectOnBackwardMove) NewPage();
  while (m_line < line) LineFeed();
  return 1;
}

int CNullPrintDriver::TextAt(long double line, long double column, const char *bytes, size_t length) {
  // The line goes first, since an eject in GoToLine zeroes the column.
  GoToLine(line);
  GoToColumn(column);
  return PutText(bytes, length, 0, nullptr);
}

// Bypasses BeginOutput, so a line set while m_atPageStart holds is zeroed by the next output.
int CNullPrintDriver::SetLine(long double line) {
  m_line = line;
  return 1;
}
