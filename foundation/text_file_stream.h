// CTextFileStream, the buffered text stream over a disk file, which carries
// the system's text conventions: source files, the preprocessor's input and
// output, generated source and scanned class files are read and written
// through it. Reading takes characters one at a time from its own buffer
// (4096 bytes, 4080 in source mode) and reads nothing ahead beyond one
// buffer; writing collects in the same buffer. Failures of the file are
// raised as run-time errors naming the file; when such a report comes back
// (the user chose to go on), a failed read reads as the end of the data and
// a failed write or seek as done.
#pragma once

#include <memory>

#include "foundation/stream_koral.h"
#include "platform/mfc/file.h"
#include "platform/mfc/string.h"

class CTextFileStream : public ITextFileStream {
 public:
  CTextFileStream();
  // A rewrite that was neither committed nor aborted is aborted. Buffered
  // output is written only by Close.
  ~CTextFileStream() override;

  // The rest of the text up to its end (a Ctrl-Z or the end of the data) as
  // a NUL-terminated string in a buffer of `count` bytes; error 55 when it
  // does not fit. 0 and the end flag when nothing is left.
  UINT Read(void *buffer, UINT count) override;
  // Collects the bytes in the buffer; a write at least as long as the buffer
  // goes to the file at once.
  UINT Write(const void *data, UINT count) override;
  // The next character read comes from the new position. Output still in
  // the buffer is written first, at the old position.
  LONG Seek(LONG offset, UINT origin) override;
  DWORD SeekToEnd() override;
  // The line number and the end flag stay as they are.
  void SeekToBegin() override;
  void Flush() override;

  BOOL Open(LPCTSTR name, UINT flags, CFileException *error) override;
  // Writes pending output, sets the end flag and closes the file.
  void Close() override;
  BOOL IsEof() override { return m_bEnd; }
  // As CFileStream's rewrite, without the read-only test, with failures
  // raised as run-time errors: 1 when no twin can be made, the mapped file
  // error when it cannot be created or the file cannot be opened again.
  void BeginSafeWrite() override;
  void CommitSafeWrite(BOOL keepBackup) override;
  void AbortSafeWrite() override;

  // Reads the next logical line: tabs become tab-width blanks, soft breaks
  // (0x8D LF) and, in the join mode, lines continued by ';' are joined, a
  // line ended by 0xFF LF goes on in the next one. A line of max or more
  // characters is cut and raises error 55 (after the line number moved on).
  // Returns the address of the NUL that ends the line.
  char *ReadLine(char *buffer, UINT max) override;
  void WriteString(const char *text) override;
  // The text and CR LF.
  void WriteLine(const char *text) override;
  LONG GetLineNumber() override { return m_nLine; }
  // Tab width 1, maximum line length 4096, buffer 4080 bytes; `join` turns
  // on the ';' continuation of lines. Call before Open.
  void SetSourceMode(BOOL join) override;
  // Reads one physical line of preprocessed source: no joins, tabs to the
  // next multiple of 8, line-number markers honoured. A line that does not
  // fit the buffer is cut and raises error 55.
  void ReadSourceLine(char *buffer, UINT size) override;
  LONG GetFileDate() override;
  // The file's title in upper case, in one buffer that all disk text streams
  // share, valid until the next call.
  const char *GetName() override;

  // The output-pending flag: Close writes the buffer (NewTextFileStream).
  void SetOutputPending() { m_bPending = TRUE; }

 private:
  int NextChar();
  void PutBack() { --m_pCur; }
  void Refill();
  // An empty buffer with no output waiting, for a file just opened.
  void ResetBuffer();
  void WriteBuffered();
  // The line-end partner and the line-number marker after a line end `c`;
  // the marker's number replaces `line` when there is one.
  void ReadLineEnd(int c, LONG &line, bool &marked);
  // The platform's calls, their file exceptions raised as run-time errors.
  UINT FileRead(void *buffer, UINT count);
  void FileWrite(const void *data, UINT count);
  LONG FileSeek(LONG offset, UINT origin);
  void ReopenTarget();

  std::unique_ptr<CFile> m_file;  // the file, or its twin during a rewrite
  BOOL m_bEnd = FALSE;
  BOOL m_bJoin = FALSE;
  BOOL m_bPending = FALSE;
  BOOL m_bRefill = FALSE;
  BOOL m_bDataEnd = FALSE;  // the buffer holds the last of the data, ended by a Ctrl-Z
  LONG m_nLine = 0;
  UINT m_nMaxLine;
  UINT m_nTabWidth = 8;
  CString m_strFileName;
  CString m_strTempName;
  std::unique_ptr<char[]> m_buffer;
  char *m_pCur;  // the next character to read
  char *m_pEnd;  // the end of what the buffer holds
  UINT m_nOut = 0;  // bytes of output waiting in the buffer
  UINT m_nBufSize;
};

// The source-reading stream of the preprocessor and of program loading: a
// text stream in source mode without joins.
std::unique_ptr<ITextFileStream> NewSourceTextFileStream();
// A text stream with the default settings; with `pending` its Close writes
// even when nothing was written (the preprocessor's output).
std::unique_ptr<ITextFileStream> NewTextFileStream(BOOL pending);
