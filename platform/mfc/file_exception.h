// CFileException, the exception of file operations: a cause from the class
// library's fixed list, the Windows error number behind it (-1 when none)
// and the name of the file. Callers sort failures by the cause (the run-time
// errors of the File class, the safe-write protocol, the memo files).
#pragma once

#include "platform/mfc/exception.h"
#include "platform/mfc/string.h"

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none,              // 0
    generic,           // 1
    fileNotFound,      // 2
    badPath,           // 3
    tooManyOpenFiles,  // 4
    accessDenied,      // 5
    invalidFile,       // 6
    removeCurrentDir,  // 7
    directoryFull,     // 8
    badSeek,           // 9
    hardIO,            // 10
    sharingViolation,  // 11
    lockViolation,     // 12
    diskFull,          // 13
    endOfFile,         // 14
  };

  explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;

  // The cause that a Windows error number stands for (generic when the
  // number is not a file error).
  static int OsErrorToException(LONG lOsError);
  // The cause that a C run-time errno value stands for.
  static int ErrnoToException(int nErrno);
  // Throws the exception for a Windows error number; 0 (no error) throws
  // nothing.
  static void ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = nullptr);
  // Throws the exception for an errno value, with the matching Windows
  // error number as the OS error.
  [[noreturn]] static void ThrowErrno(int nErrno, LPCTSTR lpszFileName = nullptr);

  // The cause's message with the file's name in it.
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                       PUINT pnHelpContext = nullptr) const override;
};

[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1,
                                        LPCTSTR lpszFileName = nullptr);
