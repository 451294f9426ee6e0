// CVarFileStream, the stream over a script value cell: the memo editor edits
// a string variable (or a character or memo field reached through a field
// reference) through it. Reads take the cell's text from the position;
// writes store a new text into the cell, through the table layer's field
// store when the cell refers to a field.
#pragma once

#include "foundation/stream_koral.h"

struct CVar;

class CVarFileStream : public IFileStream {
 public:
  // Attaches the stream to the cell (not owned), at position 0; returns 1.
  BOOL OpenOnValue(CVar &cell);

  UINT Read(void *buffer, UINT count) override;
  UINT Write(const void *data, UINT count) override;
  // Positions stay between 0 and the text's length.
  LONG Seek(LONG offset, UINT origin) override;
  DWORD SeekToEnd() override;
  void SeekToBegin() override;
  void Flush() override {}

  // A value has no name to open: cause 5 (access denied), result 0.
  BOOL Open(LPCTSTR name, UINT flags, CFileException *error) override;
  void Close() override { m_pTarget = nullptr; }
  BOOL IsEof() override;
  // Empties the value; the rewrite then goes straight into it.
  void BeginSafeWrite() override;
  void CommitSafeWrite(BOOL) override {}
  void AbortSafeWrite() override {}

 private:
  LONG TextLength() const;
  // Stores the text as the cell's new value.
  void StoreText(const char *text, LONG length);

  CVar *m_pTarget = nullptr;
  LONG m_nPosition = 0;
};
