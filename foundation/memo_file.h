// CMemoFile: a memo or binary field of a table as a platform file, so that
// code written for files (the editor buffer's load and save, the memo-field
// stream) works on a field. The field's bytes are reached through the table
// layer one range at a time; the file keeps its own position and length and
// never holds an operating-system handle.
#pragma once

#include <cstdint>

#include "platform/mfc/file.h"

struct CVar;

class CMemoFile : public CFile {
 public:
  CMemoFile() = default;
  // Opens the field or throws the file exception OpenField reported.
  CMemoFile(const CVar &fieldRef, UINT nOpenFlags);
  ~CMemoFile() override;

  // Attaches the file to the field (the reference stays the caller's). Asked
  // for writing (modeWrite, modeReadWrite or modeCreate) the data are opened
  // read-write, and modeCreate empties the field first; else read-only. An
  // engine failure to empty the field is reported through the record (cause
  // mapped from the engine result, OS error -1) with the result 0.
  virtual BOOL OpenField(const CVar &fieldRef, UINT nOpenFlags, CFileException *pError);
  // Reads in chunks of at most 32768 bytes until n bytes are read or a chunk
  // comes back short; 0 while the field's work area is at its end or
  // beginning.
  virtual UINT ReadData(void *lpBuf, UINT nCount);
  // Writes in chunks of at most 32768 bytes; an engine failure raises the
  // engine error at once.
  virtual void WriteData(const void *lpBuf, UINT nCount);
  // Times 0, the length as size, no attributes, no name; TRUE.
  virtual BOOL GetStatus(CFileStatus &rStatus) const;

  DWORD GetPosition() const override { return m_nPosition; }
  // A position before 0 or beyond the length throws cause 9 (bad seek); an
  // unknown origin gives -1.
  LONG Seek(LONG lOff, UINT nFrom) override;
  // Sets the field's size; a position beyond it moves back to it.
  void SetLength(DWORD dwNewLen) override;
  UINT Read(void *lpBuf, UINT nCount) override { return ReadData(lpBuf, nCount); }
  void Write(const void *lpBuf, UINT nCount) override { WriteData(lpBuf, nCount); }
  // A field has no byte-range locks: these throw CNotSupportedException.
  void LockRange(DWORD dwPos, DWORD dwCount) override;
  void UnlockRange(DWORD dwPos, DWORD dwCount) override;
  void Flush() override {}
  // Detaches from the field; the table layer keeps the field's data open.
  void Close() override;
  void Abort() override { Close(); }

  BOOL IsOpen() const { return m_bOpen; }
  const CVar *FieldRef() const { return m_pFieldRef; }

  // The file-exception cause an engine result stands for when a field is
  // opened for creation.
  static int EngineErrorToCause(uint16_t code);

 private:
  // The field, or a file exception (invalidFile) when none is attached.
  const CVar &Field() const;

  BOOL m_bOpen = FALSE;
  const CVar *m_pFieldRef = nullptr;
  LONG m_nPosition = 0;
  DWORD m_nLength = 0;
};
