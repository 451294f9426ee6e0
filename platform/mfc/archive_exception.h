// CArchiveException, the exception of the class library's serialisation
// archives: a cause and the archive's file name. The interpreter turns its
// causes into run-time errors.
#pragma once

#include "platform/mfc/exception.h"
#include "platform/mfc/string.h"

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum {
    none,        // 0
    generic,     // 1
    readOnly,    // 2: a store into an archive opened for loading
    endOfFile,   // 3
    writeOnly,   // 4: a load from an archive opened for storing
    badIndex,    // 5
    badClass,    // 6
    badSchema,   // 7
  };

  explicit CArchiveException(int cause = none, LPCTSTR lpszArchiveName = nullptr);

  int m_cause;
  CString m_strFileName;

  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                       PUINT pnHelpContext = nullptr) const override;
};

[[noreturn]] void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName = nullptr);
