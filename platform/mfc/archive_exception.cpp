// Archive exceptions and their messages.
#include "platform/mfc/archive_exception.h"

// Supplies the run-time class record that DECLARE_DYNAMIC declares, with CException as the base,
// so that IsKindOf can recognise the class.
IMPLEMENT_DYNAMIC(CArchiveException, CException)

CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName) {}

// The cause is the index into the table, so the messages must keep the order of the enum:
// endOfFile, 3, picks "An attempt was made to read past the end of %s."
BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                                        PUINT pnHelpContext) const {
  static const char *const messages[] = {
      "No error occurred while reading or writing %s.",
      "An unexpected error occurred while reading or writing %s.",
      "%s was opened for reading and cannot be written.",
      "An attempt was made to read past the end of %s.",
      "%s was opened for writing and cannot be read.",
      "%s has an invalid format.",
      "%s holds an object of an unexpected class.",
      "%s holds an object of an unsupported version.",
  };
  // m_cause is a public int that can hold anything, hence the range check before indexing.
  LPCTSTR format = (m_cause >= none && m_cause <= badSchema) ? messages[m_cause] : nullptr;
  return CopyNamedErrorMessage(format, m_strFileName, lpszError, nMaxError, pnHelpContext);
}

// Throws by value, so handlers catch a reference and have no object to delete.
void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName) {
  throw CArchiveException(cause, lpszArchiveName);
}
