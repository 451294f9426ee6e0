// The class library's exception family: CException and the exceptions that
// carry no data of their own (memory, resource, not supported, user,
// invalid argument). File and archive exceptions have headers of their own.
//
// Convention: exceptions are thrown by value and caught by reference, e.g.
//   throw CFileException(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, name);
//   catch (CFileException &e) { ... e.m_cause ... }
// so nothing is ever leaked or deleted by hand; the AfxThrow... functions do
// the same throw. A handler that must pass the exception on rethrows with
// "throw;", which keeps the exception's dynamic type.
#pragma once

#include "platform/mfc/object.h"
#include "platform/mfc/string.h"

class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  CException() = default;
  CException(const CException &) : CObject() {}
  CException &operator=(const CException &) { return *this; }

  // Copies the exception's message into the buffer (at most nMaxError - 1
  // characters and a NUL) and sets the help context to 0. FALSE, with an
  // empty buffer, when the exception has no message.
  virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                               PUINT pnHelpContext = nullptr) const;

 protected:
  // The shared tail of every GetErrorMessage.
  static BOOL CopyErrorMessage(LPCTSTR lpszMessage, LPTSTR lpszError, UINT nMaxError,
                               PUINT pnHelpContext);
  // The same for a message format whose %s takes a file's name (null: no
  // message).
  static BOOL CopyNamedErrorMessage(LPCTSTR lpszFormat, const CString &strFileName,
                                    LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext);
};

// An exception whose message is a fixed text of the class library.
class CSimpleException : public CException {
  DECLARE_DYNAMIC(CSimpleException)
 public:
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                       PUINT pnHelpContext = nullptr) const override;

 protected:
  explicit CSimpleException(LPCTSTR lpszMessage) : m_lpszMessage(lpszMessage) {}

 private:
  LPCTSTR m_lpszMessage;  // null: no message
};

class CMemoryException : public CSimpleException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  CMemoryException();
};

class CNotSupportedException : public CSimpleException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  CNotSupportedException();
};

class CResourceException : public CSimpleException {
  DECLARE_DYNAMIC(CResourceException)
 public:
  CResourceException();
};

// Thrown to end an operation after the user has been told why (or has
// cancelled); it has no message of its own. The system's own control-flow
// exceptions derive from it.
class CUserException : public CSimpleException {
  DECLARE_DYNAMIC(CUserException)
 public:
  CUserException();
};

// An index or argument outside what a class library call accepts (an array
// index beyond the size, a position in a string beyond its length).
class CInvalidArgException : public CSimpleException {
  DECLARE_DYNAMIC(CInvalidArgException)
 public:
  CInvalidArgException();
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowInvalidArgException();
