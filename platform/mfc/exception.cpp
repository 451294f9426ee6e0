// The exception base, the exceptions without data of their own and their
// messages, and the functions that throw them.
#include "platform/mfc/exception.h"

#include <cstring>

// Gives the exception family its runtime classes and messages. Derived classes hand
// CSimpleException a fixed text at construction, and GetErrorMessage passes it to
// CopyErrorMessage, which does the bounded copy. A message that names a file is formatted first in
// CopyNamedErrorMessage and then takes the same path. The AfxThrow functions throw fresh objects
// by value.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)

BOOL CException::CopyErrorMessage(LPCTSTR lpszMessage, LPTSTR lpszError, UINT nMaxError,
                                  PUINT pnHelpContext) {
  if (pnHelpContext != nullptr) *pnHelpContext = 0;
  // Without a buffer the result still tells whether there is a message. Returning here for a size
  // of 0 also keeps nMaxError - 1 below from wrapping round to a huge number.
  if (lpszError == nullptr || nMaxError == 0) return lpszMessage != nullptr;
  if (lpszMessage == nullptr) {
    lpszError[0] = '\0';
    return FALSE;
  }
  size_t n = std::strlen(lpszMessage);
  // A long message is cut, not refused: with nMaxError 6, "There is not enough memory." becomes
  // "There" and its NUL, and the result is still TRUE.
  if (n > nMaxError - 1) n = nMaxError - 1;
  std::memcpy(lpszError, lpszMessage, n);
  lpszError[n] = '\0';
  return TRUE;
}

BOOL CException::CopyNamedErrorMessage(LPCTSTR lpszFormat, const CString &strFileName,
                                       LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (lpszFormat == nullptr) return CopyErrorMessage(nullptr, lpszError, nMaxError, pnHelpContext);
  CString text;
  // Format takes variable arguments, so the CString is cast to the plain pointer that %s expects.
  text.Format(lpszFormat, strFileName.IsEmpty() ? "an unnamed file" : (LPCTSTR)strFileName);
  return CopyErrorMessage(text, lpszError, nMaxError, pnHelpContext);
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  return CopyErrorMessage(nullptr, lpszError, nMaxError, pnHelpContext);
}

BOOL CSimpleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                                       PUINT pnHelpContext) const {
  return CopyErrorMessage(m_lpszMessage, lpszError, nMaxError, pnHelpContext);
}

CMemoryException::CMemoryException() : CSimpleException("There is not enough memory.") {}

CNotSupportedException::CNotSupportedException()
    : CSimpleException("The operation is not supported.") {}

CResourceException::CResourceException()
    : CSimpleException("A resource that the program needs is not available.") {}

CUserException::CUserException() : CSimpleException(nullptr) {}

CInvalidArgException::CInvalidArgException()
    : CSimpleException("An argument was outside the range the operation accepts.") {}

void AfxThrowMemoryException() { throw CMemoryException(); }
void AfxThrowNotSupportedException() { throw CNotSupportedException(); }
void AfxThrowResourceException() { throw CResourceException(); }
void AfxThrowUserException() { throw CUserException(); }
void AfxThrowInvalidArgException() { throw CInvalidArgException(); }
