// File exceptions: the mapping of Windows error numbers and errno values to
// the class library's causes, and the causes' messages.
#include "platform/mfc/file_exception.h"

#include <cerrno>

#include "platform/mfc/file_error_codes.h"

// Supplies the run-time class record that DECLARE_DYNAMIC declares in the class and links it to
// CException's.
IMPLEMENT_DYNAMIC(CFileException, CException)

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName) {}

// Many numbers fold into one cause, so the number cannot be recovered from the result; the
// exception carries it separately in m_lOsError. Numbers without a case, such as ERROR_NOT_LOCKED
// or ERROR_INVALID_PARAMETER, come out as generic.
int CFileException::OsErrorToException(LONG lOsError) {
  switch (lOsError) {
    case NO_ERROR: return none;

    // An invalid handle counts as a file not found here, so reading through a CFile that was never
    // opened reports fileNotFound. The errno counterpart EBADF gives invalidFile instead.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
    case ERROR_NO_MORE_FILES:
    case ERROR_DISK_CHANGE: return fileNotFound;

    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_WRONG_DISK:
    case ERROR_DUP_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NET_NAME:
    case ERROR_SHARING_PAUSED:
    case ERROR_ALREADY_ASSIGNED:
    case ERROR_BUFFER_OVERFLOW:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_LEVEL:
    case ERROR_NO_VOLUME_LABEL:
    case ERROR_DIR_NOT_ROOT:
    case ERROR_LABEL_TOO_LONG:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_META_EXPANSION_TOO_LONG:
    case ERROR_DIRECTORY: return badPath;

    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_SHARING_BUFFER_EXCEEDED:
    case ERROR_TOO_MANY_NAMES:
    case ERROR_NO_MORE_SEARCH_HANDLES: return tooManyOpenFiles;

    // Besides refused rights this group takes in names that already exist, which agrees with
    // EEXIST in ErrnoToException.
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_WRITE_PROTECT:
    case ERROR_WRITE_FAULT:
    case ERROR_NETWORK_BUSY:
    case ERROR_BAD_NET_RESP:
    case ERROR_NETNAME_DELETED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_REQ_NOT_ACCEP:
    case ERROR_FILE_EXISTS:
    case ERROR_CANNOT_MAKE:
    case ERROR_INVALID_PASSWORD:
    case ERROR_BUSY:
    case ERROR_ALREADY_EXISTS:
    case ERROR_SWAPERROR: return accessDenied;

    case ERROR_BAD_FORMAT:
    case ERROR_NOT_DOS_DISK:
    case ERROR_BAD_REM_ADAP:
    case ERROR_BAD_DEV_TYPE:
    case ERROR_INVALID_TARGET_HANDLE:
    case ERROR_INVALID_ORDINAL:
    case ERROR_INVALID_EXE_SIGNATURE:
    case ERROR_BAD_EXE_FORMAT: return invalidFile;

    // A directory that still has entries shares its cause with the current directory; m_lOsError
    // tells the two apart.
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;

    case ERROR_NO_SPOOL_SPACE: return directoryFull;

    case ERROR_BAD_LENGTH:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE: return badSeek;

    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_CRC:
    case ERROR_ADAP_HDW_ERR:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NET_WRITE_FAULT:
    case ERROR_INVALID_CATEGORY:
    case ERROR_OPERATION_ABORTED:
    case ERROR_IO_INCOMPLETE:
    case ERROR_IO_PENDING: return hardIO;

    case ERROR_SHARING_VIOLATION: return sharingViolation;

    case ERROR_LOCK_VIOLATION:
    case ERROR_DRIVE_LOCKED:
    case ERROR_LOCK_FAILED: return lockViolation;

    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return diskFull;

    case ERROR_HANDLE_EOF: return endOfFile;

    default: return generic;
  }
}

// Maps errno straight to a cause, without going through the Windows number. ThrowErrno therefore
// derives the cause and the OS error from two separate tables, and a change to one does not reach
// the other.
int CFileException::ErrnoToException(int nErrno) {
  switch (nErrno) {
    case 0: return none;
    case EPERM:
    case EACCES:
    case EROFS:
    case EISDIR:
    case EEXIST: return accessDenied;
    case EBADF: return invalidFile;
    // A deadlock found while locking is reported as a sharing violation, not as a lock violation.
    case EDEADLK: return sharingViolation;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return badPath;
    // A used-up quota is treated like a full disk.
    case ENOSPC:
    case EDQUOT: return diskFull;
    case ESPIPE: return badSeek;
    case EINVAL:
    case EIO: return hardIO;
    default: return generic;
  }
}

// Returns normally for 0, so a caller can hand over the last error without testing it first, but
// must expect execution to continue after the call.
void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
  if (lOsError != 0) AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

// Unlike ThrowOsError this throws for 0 as well, with the cause none, because it is declared
// [[noreturn]].
void CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName) {
  AfxThrowFileException(ErrnoToException(nErrno), (LONG)Win32ErrorFromErrno(nErrno),
                        lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                                     PUINT pnHelpContext) const {
  // Indexed by the cause, so the order must match the enum in the header: 15 texts for none (0) to
  // endOfFile (14). A new cause needs its text at the same place, and each text holds one %s for
  // the file's name.
  static const char *const messages[] = {
      "No error occurred while accessing %s.",
      "An unexpected error occurred while accessing %s.",
      "%s was not found.",
      "The path of %s is not valid.",
      "%s could not be opened: too many files are open.",
      "Access to %s was denied.",
      "The handle of %s is not a valid file handle.",
      "%s could not be removed: it is the current directory.",
      "%s could not be created: the directory is full.",
      "A seek in %s failed.",
      "A hardware error occurred while accessing %s.",
      "%s is in use by another process (sharing violation).",
      "A locked region of %s was accessed (lock violation).",
      "The disk is full while writing %s.",
      "An attempt was made to read past the end of %s.",
  };
  // m_cause is a public int that may hold a value outside the enum, so the range is checked before
  // indexing. A cause of -1 or 15 gives a null format instead of a read outside the table.
  LPCTSTR format = (m_cause >= none && m_cause <= endOfFile) ? messages[m_cause] : nullptr;
  return CopyNamedErrorMessage(format, m_strFileName, lpszError, nMaxError, pnHelpContext);
}

// Throws the object by value, so handlers catch it by reference and have nothing to delete.
void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
  throw CFileException(cause, lOsError, lpszFileName);
}
