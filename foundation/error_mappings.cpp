// The error-number mappings. Where creating a file fails, the error is the
// generic "cannot create" whatever the cause, unless the cause names
// something more telling (no handles left, access, a name, sharing, space).
#include "foundation/error_mappings.h"

#include "platform/mfc/archive_exception.h"
#include "platform/mfc/file_exception.h"

int FileErrorToRuntimeError(int cause, uint32_t openFlags) {
  const bool create = openFlags & kOpenFlagCreate;
  switch (cause) {
    case CFileException::fileNotFound:
      return create ? 1 : 7;
    case CFileException::badPath:
      return create ? 1 : 138;
    case CFileException::tooManyOpenFiles:
      return 209;
    case CFileException::accessDenied:
      return 248;
    case CFileException::invalidFile:
      return 185;
    case CFileException::directoryFull:
      return create ? 1 : 29;
    case CFileException::badSeek:
      return 6;
    case CFileException::sharingViolation:
    case CFileException::lockViolation:
      return 108;
    case CFileException::diskFull:
    case CFileException::endOfFile:
      return 29;
    default:  // none, generic, removing the current directory, hard I/O, unknown
      return create ? 1 : 2;
  }
}

int ArchiveErrorToRuntimeError(int cause) {
  switch (cause) {
    case CArchiveException::readOnly:
      return 24;
    case CArchiveException::endOfFile:
    case CArchiveException::badIndex:
    case CArchiveException::badClass:
      return 279;
    case CArchiveException::writeOnly:
      return 248;
    case CArchiveException::badSchema:
      return 280;
    default:
      return 278;
  }
}

int OleErrorToRuntimeError(int32_t) { return 278; }

int LoadErrorToRuntimeError(uint32_t code) {
  switch (code) {
    case 0:
    case 8:
      return 107;
    case 2:
    case 3:
      return 7;
    case 16:
      return 304;
    default:
      return 305;
  }
}
