// The stream interfaces. Every piece of the system that reads or writes a
// byte stream or a text line by line (the editor buffer's load and save, the
// query and report writers, the preprocessor and the compiler) does so
// through these three, so one piece of code works unchanged over a disk file,
// a memo or binary field of a table, a script string value or a text in
// memory. Streams are owned through their interface: deleting the interface
// deletes the whole stream object.
//
// Open flags and exception causes are those of CFile and CFileException. The
// flags the system passes: 0x40 read, share deny none; 0x20 read, share deny
// write; 0x1012 create, exclusive, read and write; 0x1011 create, exclusive,
// write.
#pragma once

#include "platform/mfc/file_exception.h"
#include "platform/win32/types.h"

class IStreamKoral {
 public:
  virtual ~IStreamKoral() = default;
  // The number of bytes placed in the buffer.
  virtual UINT Read(void *buffer, UINT count) = 0;
  // The number of bytes accepted.
  virtual UINT Write(const void *data, UINT count) = 0;
  // Origin 0 the beginning, 1 the current position, 2 the end; the new
  // position, or -1 for an unknown origin.
  virtual LONG Seek(LONG offset, UINT origin) = 0;
  // The position reached: the length.
  virtual DWORD SeekToEnd() = 0;
  virtual void SeekToBegin() = 0;
  virtual void Flush() = 0;
};

// A stream that is opened and closed and that can rewrite its whole contents
// safely: BeginSafeWrite starts the rewrite, CommitSafeWrite makes the new
// contents the stream's, AbortSafeWrite leaves the old contents as they were.
class IFileStream : public IStreamKoral {
 public:
  // Nonzero on success; on failure the record (when given) holds the cause.
  virtual BOOL Open(LPCTSTR name, UINT flags, CFileException *error) = 0;
  virtual void Close() = 0;
  // Nonzero at the end of the data.
  virtual BOOL IsEof() = 0;
  virtual void BeginSafeWrite() = 0;
  virtual void CommitSafeWrite(BOOL keepBackup) = 0;
  virtual void AbortSafeWrite() = 0;
};

// Line by line, under the system's text conventions: a line ends at CR, LF,
// CR LF or LF CR; Ctrl-Z (0x1A) ends the text; 0x8D LF is a soft line break
// inside one logical line; after a line end, 0x01 and a 16-bit line number
// (low byte first) carry the source line of preprocessed text.
// The line length a text stream reads by default (ReadLine's max -1).
constexpr UINT kDefaultMaxLine = 1024;

class ITextFileStream : public IFileStream {
 public:
  // Reads the next line into the buffer, at most max - 1 characters and a
  // NUL (max -1: the stream's own maximum line length). What the result
  // points at is each class's.
  virtual char *ReadLine(char *buffer, UINT max) = 0;
  // The text without its NUL.
  virtual void WriteString(const char *text) = 0;
  // The text followed by the class's line end.
  virtual void WriteLine(const char *text) = 0;
  // The line number of the line last read.
  virtual LONG GetLineNumber() = 0;
  // Switches a disk stream to source mode (before it is opened).
  virtual void SetSourceMode(BOOL join) = 0;
  // Reads the next line of preprocessed source into a buffer of `size`
  // bytes.
  virtual void ReadSourceLine(char *buffer, UINT size) = 0;
  // The last-write date as a day number, 0 when there is none.
  virtual LONG GetFileDate() = 0;
  // The stream's name text, an empty text when there is none.
  virtual const char *GetName() = 0;
};
