// The null driver ("NULL"): a sink that writes nothing but keeps its line
// and column as a device would; it stands in for the console while console
// output is off, so the output column is always tracked.
#pragma once

#include "reports/print_driver.h"

// Accepts device calls and folds text and movement into one line and column pair, which GetLine
// and GetColumn hand back. Single characters go through PutText and an abort goes through Close,
// so both follow the same path as their fuller counterparts. Device selection, marks and page
// length have no effect here.
class CNullPrintDriver : public IPrintDriver {
 public:
  int Open() override { return 1; }
  int Close(bool) override;
  int32_t GetKind() override { return kNullDriverKind; }
  int32_t IsReady() override { return 1; }
  void GetDeviceName(char *buffer, size_t size) override { CopyDriverText("NULL", buffer, size); }
  void GetDescription(char *buffer, size_t size) override { CopyDriverText("NULL", buffer, size); }
  int StartDocument(const char *name) override;
  int EndDocument() override;
  int AbortDocument() override { return Close(true); }
  int PutChar(char character, uint32_t flags, const TextAttributes *attributes) override {
    return PutText(&character, 1, flags, attributes);
  }
  int PutText(const char *bytes, size_t length, uint32_t flags, const TextAttributes *attributes) override;
  int PutSegment(SegmentRequest *request) override;
  // Raw bytes advance no column, yet they still count as output: BeginOutput may open the document
  // and zero the position.
  int PutRaw(const char *, size_t) override { return BeginOutput(); }
  int PutRawChar(char) override { return BeginOutput(); }
  int CarriageReturn() override;
  int NewLine() override;
  int LineFeed() override;
  int NewPage() override;
  int GoToColumn(long double column) override;
  int GoToLine(long double line) override;
  int TextAt(long double line, long double column, const char *bytes, size_t length) override;
  int SetDevice(const char *) override { return 1; }
  int SetDriverAndDevice(const char *, const char *) override { return 1; }
  int MarkOutput() override { return 1; }
  // Repeated output leaves the line and column where they are.
  int RepeatMarkedOutput(int32_t) override { return 1; }
  int DropMark() override { return 1; }
  long double GetLine() override { return m_line; }
  int SetLine(long double line) override;
  long double GetColumn() override { return m_column; }
  long double GetLineHeight() override { return 1; }
  int SetPageLength(long double) override { return 1; }
  int BeginOutput();

 private:
  bool m_documentStarted = false;
  // Set again by StartDocument and cleared by the first BeginOutput, so the position is zeroed
  // once per document start.
  bool m_atPageStart = true;
  // Zero-based, and fractional targets are kept: GoToColumn(2.5) followed by one character gives
  // 3.5.
  long double m_column = 0;
  long double m_line = 0;
};
