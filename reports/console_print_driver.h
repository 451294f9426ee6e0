// The console as a print driver ("SCREEN"): the registered console output
// window, which expands tabs, wraps long lines and pauses itself and whose
// cursor is the driver's line and column; without a window, the console of
// a run without one (standard output), whose line and column the driver
// counts itself so that "?" columns come out as they do in a window.
#pragma once

#include "reports/print_driver.h"

class CConsolePrintDriver final : public IPrintDriver {
 public:
  int Open() override { return 1; }
  int Close(bool) override { return 1; }
  int32_t GetKind() override { return kScreenDriverKind; }
  int32_t IsReady() override { return 1; }
  void GetDeviceName(char *buffer, size_t size) override { CopyDriverText("SCREEN", buffer, size); }
  void GetDescription(char *buffer, size_t size) override { CopyDriverText("SCREEN", buffer, size); }
  int StartDocument(const char *) override { return 1; }
  int EndDocument() override { return 1; }
  int AbortDocument() override { return 1; }
  int PutChar(char character, uint32_t flags, const TextAttributes *attributes) override {
    return PutText(&character, 1, flags, attributes);
  }
  int PutText(const char *bytes, size_t length, uint32_t flags, const TextAttributes *attributes) override;
  int PutSegment(SegmentRequest *request) override { return PutSegmentOnCharacterDevice(*this, *request); }
  int PutRaw(const char *, size_t) override { return 1; }
  int PutRawChar(char) override { return 1; }
  int CarriageReturn() override;
  int NewLine() override;
  int LineFeed() override;
  int NewPage() override { return 1; }
  int GoToColumn(long double column) override;
  int GoToLine(long double line) override;
  int TextAt(long double line, long double column, const char *bytes, size_t length) override;
  int SetDevice(const char *) override { return 1; }
  int SetDriverAndDevice(const char *, const char *) override { return 1; }
  int MarkOutput() override { return 1; }
  int RepeatMarkedOutput(int32_t) override { return 1; }
  int DropMark() override { return 1; }
  long double GetLine() override;
  int SetLine(long double) override { return 1; }
  long double GetColumn() override;
  long double GetLineHeight() override { return 1; }
  int SetPageLength(long double) override { return 1; }
  int BeginOutput() { return 1; }

 private:
  // Standard output's position, while no window is registered, and the
  // column its written text reached (a move right writes nothing until text
  // follows it).
  long double m_line = 0;
  long double m_column = 0;
  long double m_writtenColumn = 0;
};
