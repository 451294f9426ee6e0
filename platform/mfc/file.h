// CFile, the class library's unbuffered binary file over a Windows file
// handle, and CFileStatus, the record GetStatus fills. Failures throw
// CFileException with the cause and the Windows error number of the failed
// call and the file's name; only Open reports through an exception record
// instead (and returns FALSE). Opening, reading, writing, flushing and
// closing go through the file-call table (file_call_table.h).
//
// Positions and lengths are 32-bit, as the system's files are. Classes built
// on CFile (the memo-field file, the streams) override the virtual
// operations; GetLength, SeekToBegin and SeekToEnd work through Seek, so they
// follow such overrides.
#pragma once

#include "platform/mfc/file_exception.h"
#include "platform/mfc/object.h"
#include "platform/mfc/string.h"
#include "platform/mfc/time.h"

struct CFileStatus {
  CTime m_ctime;  // creation
  CTime m_mtime;  // last change
  CTime m_atime;  // last access
  LONG m_size;
  BYTE m_attribute;  // the CFile::Attribute bits
  BYTE m_padding;
  TCHAR m_szFullName[MAX_PATH];
};

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,  // taken as shareExclusive
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,  // with modeCreate: open an existing file as it is
    typeText = 0x4000,        // text and binary matter to derived classes only;
    typeBinary = 0x8000,      // a CFile is always binary
  };
  enum Attribute {
    normal = 0x00,
    readOnly = 0x01,
    hidden = 0x02,
    system = 0x04,
    volume = 0x08,
    directory = 0x10,
    archive = 0x20,
  };
  enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

  static const HANDLE hFileNull;

  CFile();
  // Takes an open handle without owning it: it is not closed on destruction.
  explicit CFile(HANDLE hFile);
  // Opens the file or throws the CFileException that Open reported.
  CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
  // Closes a file it opened. A failure to close is lost here; call Close
  // first to see it.
  ~CFile() override;

  HANDLE m_hFile;

  // FALSE when the file cannot be opened, with the cause, the Windows error
  // number and the name as given in *pError (when given).
  virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException *pError = nullptr);

  virtual DWORD GetPosition() const;
  // The new position. An origin other than begin, current and end, and a
  // position before the start, throw.
  virtual LONG Seek(LONG lOff, UINT nFrom);
  void SeekToBegin() { Seek(0, begin); }
  DWORD SeekToEnd() { return (DWORD)Seek(0, end); }
  virtual DWORD GetLength() const;
  virtual void SetLength(DWORD dwNewLen);

  // The number of bytes read; fewer than asked at the end of the file.
  virtual UINT Read(void *lpBuf, UINT nCount);
  // Writes all bytes or throws (a short write is diskFull).
  virtual void Write(const void *lpBuf, UINT nCount);

  virtual void LockRange(DWORD dwPos, DWORD dwCount);
  virtual void UnlockRange(DWORD dwPos, DWORD dwCount);

  virtual void Flush();
  virtual void Close();
  // Closes without reporting errors (for clean-up after a failure).
  virtual void Abort();

  // Times, size and attributes of the open file and its full name. FALSE
  // when they cannot be read.
  BOOL GetStatus(CFileStatus &rStatus) const;

  // The full name the file was opened under, its last part, and that part
  // without its extension.
  CString GetFilePath() const { return m_strFileName; }
  CString GetFileName() const;
  CString GetFileTitle() const;
  void SetFilePath(LPCTSTR lpszNewName) { m_strFileName = lpszNewName; }

  static void Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
  static void Remove(LPCTSTR lpszFileName);

 protected:
  BOOL m_bCloseOnDelete;
  CString m_strFileName;

 private:
  [[noreturn]] void ThrowLastError() const;
};
