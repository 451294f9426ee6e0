// CFileStream, the binary stream over a disk file. Reads, writes and seeks go
// straight to the file; a rewrite of the whole file (the editor's save) goes
// to a temporary twin in the file's directory that replaces the file only on
// commit, so a failed save leaves the old file as it was.
#pragma once

#include <memory>

#include "foundation/stream_koral.h"
#include "platform/mfc/file.h"
#include "platform/mfc/string.h"

class CFileStream : public IFileStream {
 public:
  CFileStream();
  // A rewrite that was neither committed nor aborted is aborted: the twin
  // goes and the file stays as it was.
  ~CFileStream() override;

  UINT Read(void *buffer, UINT count) override;
  UINT Write(const void *data, UINT count) override;
  LONG Seek(LONG offset, UINT origin) override;
  DWORD SeekToEnd() override;
  void SeekToBegin() override;
  void Flush() override;

  // The name is converted from the current locale's character set to ANSI
  // before the file is opened.
  BOOL Open(LPCTSTR name, UINT flags, CFileException *error) override;
  void Close() override;
  // At the length the file had when it was opened (writes do not move it).
  BOOL IsEof() override;
  // Fails with a file exception: cause 11 for a read-only file, 8 when no
  // twin can be made, else the cause of the twin's creation. The stream's
  // file stays open and untouched then.
  void BeginSafeWrite() override;
  // Replaces the file by the twin (keeping the old one as its backup when
  // asked) and opens the file again for reading.
  void CommitSafeWrite(BOOL keepBackup) override;
  void AbortSafeWrite() override;

  CFile &File() { return *m_file; }

 private:
  void ReopenTarget();

  // The open file: the stream's file, or its twin during a rewrite.
  std::unique_ptr<CFile> m_file;
  DWORD m_dwLengthAtOpen = 0;
  CString m_strFileName;  // as given to Open
  CString m_strTempName;  // the twin while a rewrite is under way
};
