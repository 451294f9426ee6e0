// CMemoFileStream, the stream over a memo or binary field: the memo editor
// loads and saves a field through it. A rewrite happens in place: it empties
// the field first (after the engine has logged the record for an open
// transaction), and commit and abort have nothing left to do.
#pragma once

#include "foundation/memo_file.h"
#include "foundation/stream_koral.h"

class CMemoFileStream : public IFileStream {
 public:
  // Attaches the stream to the field, as CMemoFile::OpenField.
  BOOL OpenOnField(const CVar &fieldRef, UINT flags, CFileException *error) {
    return m_file.OpenField(fieldRef, flags, error);
  }

  UINT Read(void *buffer, UINT count) override { return m_file.Read(buffer, count); }
  UINT Write(const void *data, UINT count) override;
  LONG Seek(LONG offset, UINT origin) override { return m_file.Seek(offset, origin); }
  DWORD SeekToEnd() override { return m_file.SeekToEnd(); }
  void SeekToBegin() override { m_file.SeekToBegin(); }
  void Flush() override { m_file.Flush(); }

  // A field is not opened by name: cause 5 (access denied), result 0.
  BOOL Open(LPCTSTR name, UINT flags, CFileException *error) override;
  void Close() override { m_file.Close(); }
  // At or past the field's length.
  BOOL IsEof() override;
  void BeginSafeWrite() override;
  void CommitSafeWrite(BOOL) override {}
  void AbortSafeWrite() override {}

  CMemoFile &File() { return m_file; }

 private:
  CMemoFile m_file;
};
