// The file driver ("FILE name"): a file, or a device opened as one, that
// takes the run time's character output: the alternate file, the log file
// and the file of a listing's TO FILE. Lines end with CR LF; an ordinary
// file ends with one Ctrl-Z when it is closed.
#pragma once

#include <string>

#include "platform/mfc/file.h"
#include "reports/print_driver.h"

class CFilePrintDriver final : public IPrintDriver {
 public:
  // Closes the file; a failure to close is lost here (DeletePrintDriver
  // closes it first and reports).
  ~CFilePrintDriver() override;

  // Creates or truncates the named file for exclusive use; a failure raises
  // the run-time error it maps to, naming the file.
  int Open() override;
  // Ends the document, writes the end-of-file mark unless told not to or the
  // target is a device, and closes. A file that fails to close raises the
  // run-time error its failure maps to, naming the file (the driver is
  // closed and not ready either way).
  int Close(bool noEofMark) override;
  int32_t GetKind() override { return kFileDriverKind; }
  int32_t IsReady() override { return m_ready; }
  void GetDeviceName(char *buffer, size_t size) override { CopyDriverText(m_name.c_str(), buffer, size); }
  void GetDescription(char *buffer, size_t size) override { CopyDriverText(("FILE " + m_name).c_str(), buffer, size); }
  int StartDocument(const char *name) override;
  int EndDocument() override;
  int AbortDocument() override { return Close(true); }
  int PutChar(char character, uint32_t flags, const TextAttributes *attributes) override;
  int PutText(const char *bytes, size_t length, uint32_t flags, const TextAttributes *attributes) override;
  int PutSegment(SegmentRequest *request) override;
  int PutRaw(const char *bytes, size_t length) override;
  int PutRawChar(char character) override { return PutRaw(&character, 1); }
  int CarriageReturn() override;
  int NewLine() override;
  int LineFeed() override;
  int NewPage() override;
  // Blanks up to the column, through a carriage return when it lies to the
  // left; every blank is written, however many.
  int GoToColumn(long double column) override;
  int GoToLine(long double line) override;
  int TextAt(long double line, long double column, const char *bytes, size_t length) override;
  // A new target; an open driver reopens on it (truncating it) and restarts
  // its document. Null leaves the driver closed.
  int SetDevice(const char *name) override;
  int SetDriverAndDevice(const char *, const char *) override { return 1; }
  int MarkOutput() override;
  // Appends the bytes written since the mark `count` times.
  int RepeatMarkedOutput(int32_t count) override;
  // Later output overwrites from the mark.
  int DropMark() override;
  long double GetLine() override { return m_line; }
  int SetLine(long double line) override;
  long double GetColumn() override { return m_column; }
  long double GetLineHeight() override { return 1; }
  int SetPageLength(long double) override { return 1; }

  // Opens the named file at its end (before its end-of-file mark, which is
  // dropped): a missing file raises run-time error 7, other failures the
  // error they map to, naming the file.
  int OpenForAppend();
  int BeginOutput();
  bool IsOpen() const { return m_file.m_hFile != CFile::hFileNull; }

 private:
  // Writes the bytes; a failure raises the error it maps to, naming the file.
  void Write(const char *bytes, size_t count);
  [[noreturn]] void RaiseFileError(int cause, uint32_t mode) const;

  int32_t m_ready = 1;
  bool m_documentStarted = false;
  bool m_atPageStart = true;
  long double m_column = 0;
  long double m_line = 0;
  std::string m_name;
  uint32_t m_mark = 0;
  bool m_targetIsDevice = false;
  CFile m_file;
};
