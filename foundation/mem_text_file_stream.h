// CMemTextFileStream, the text stream over a text in memory: generated
// source (form, menu and class source, clipboard text) is written into it
// and read back line by line. Lines end at LF only, and written lines end
// with LF.
#pragma once

#include "foundation/stream_koral.h"
#include "platform/mfc/string.h"

class CMemTextFileStream : public ITextFileStream {
 public:
  CMemTextFileStream() = default;
  explicit CMemTextFileStream(const char *text) : m_strText(text) {}

  // The text the stream reads and writes.
  CString &Text() { return m_strText; }

  UINT Read(void *buffer, UINT count) override;
  // Appends the data up to their first NUL (at most `count` bytes).
  UINT Write(const void *data, UINT count) override;
  // Positions stay between 0 and the text's length.
  LONG Seek(LONG offset, UINT origin) override;
  DWORD SeekToEnd() override;
  void SeekToBegin() override { m_nPosition = 0; }
  void Flush() override {}

  // The name is not used: the text is there already.
  BOOL Open(LPCTSTR, UINT, CFileException *) override;
  void Close() override {}
  // Set once ReadLine has reached the end of the text.
  BOOL IsEof() override { return m_bEnd; }
  void BeginSafeWrite() override { m_strText.Empty(); }
  void CommitSafeWrite(BOOL) override {}
  void AbortSafeWrite() override {}

  // Copies the line up to the next LF (at most max - 1 characters; the rest
  // of a longer line is skipped) and moves past the LF. Null when no
  // character was stored, else the buffer.
  char *ReadLine(char *buffer, UINT max) override;
  void WriteString(const char *text) override { m_strText += text; }
  void WriteLine(const char *text) override;
  LONG GetLineNumber() override { return 0; }
  void SetSourceMode(BOOL) override {}
  void ReadSourceLine(char *buffer, UINT size) override;
  LONG GetFileDate() override { return 0; }
  const char *GetName() override { return ""; }

 private:
  CString m_strText;
  LONG m_nPosition = 0;
  BOOL m_bEnd = FALSE;
};
