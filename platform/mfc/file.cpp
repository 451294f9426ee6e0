// CFile over the kernel layer's file handles: the mapping of the class
// library's open flags to CreateFileA's access, sharing and creation, and
// every failure turned into a CFileException.
#include "platform/mfc/file.h"

#include <cstring>

#include "platform/mfc/file_call_table.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_functions.h"

// Carries out file operations on a Windows handle and turns failed calls into CFileExceptions that
// name the file. Open translates the flags, stores the handle and the full name, and marks the
// handle as owned; Close and Abort reset all three. Opening, reading, writing, flushing and
// closing take their calls from the current file-call table, while seeking, locking, times and
// attributes call the kernel layer directly. The error number must be read straight after a failed
// call, before another call can change it.
IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

// The delegated constructor has finished when the body runs, so a throw here still runs the
// destructor; a failed Open leaves hFileNull, and nothing is closed. Within the constructor, Open
// is CFile's own, not a derived class's override.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile() {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e)) throw e;
}

CFile::~CFile() {
  if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

namespace {
// A failed call that left no error number still fails: it reports a generic
// cause rather than passing for success.
[[noreturn]] void ThrowFileError(DWORD error, LPCTSTR lpszFileName) {
  if (error == NO_ERROR) AfxThrowFileException(CFileException::generic, -1, lpszFileName);
  AfxThrowFileException(CFileException::OsErrorToException((LONG)error), (LONG)error, lpszFileName);
}
}  // namespace

void CFile::ThrowLastError() const { ThrowFileError(GetLastError(), m_strFileName); }

// The flags are decoded field by field: 0x1021 (modeCreate, shareDenyWrite, modeWrite) gives
// CREATE_ALWAYS, FILE_SHARE_READ and GENERIC_WRITE. The members are reset without closing a
// handle, so a file still held must be closed before the call.
BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException *pError) {
  m_bCloseOnDelete = FALSE;
  m_hFile = hFileNull;
  m_strFileName.Empty();

  auto fail = [&](DWORD error) {
    if (pError != nullptr) {
      pError->m_lOsError = (LONG)error;
      pError->m_cause = CFileException::OsErrorToException((LONG)error);
      pError->m_strFileName = lpszFileName;  // the name as given, not expanded
    }
    return FALSE;
  };
  if (lpszFileName == nullptr || *lpszFileName == '\0') return fail(ERROR_PATH_NOT_FOUND);

  DWORD dwAccess;
  switch (nOpenFlags & 3) {
    case modeRead: dwAccess = GENERIC_READ; break;
    case modeWrite: dwAccess = GENERIC_WRITE; break;
    case modeReadWrite: dwAccess = GENERIC_READ | GENERIC_WRITE; break;
    default: return fail(ERROR_INVALID_PARAMETER);
  }

  DWORD dwShareMode;
  switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareExclusive: dwShareMode = 0; break;
    case shareDenyWrite: dwShareMode = FILE_SHARE_READ; break;
    case shareDenyRead: dwShareMode = FILE_SHARE_WRITE; break;
    case shareDenyNone: dwShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: return fail(ERROR_INVALID_PARAMETER);
  }

  SECURITY_ATTRIBUTES sa = {sizeof(SECURITY_ATTRIBUTES), nullptr, (nOpenFlags & modeNoInherit) == 0};

  DWORD dwCreate;
  if (nOpenFlags & modeCreate)
    dwCreate = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  else
    dwCreate = OPEN_EXISTING;

  char szFullName[MAX_PATH];
  DWORD n = GetFullPathNameA(lpszFileName, MAX_PATH, szFullName, nullptr);
  // On success n is the length without the NUL; a value of MAX_PATH or more means the name did not
  // fit. Checking before the file is opened means that a refusal leaves no handle behind and
  // creates no file.
  if (n == 0 || n >= MAX_PATH) return fail(n == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE);

  HANDLE hFile = CurrentFileCalls().pfnCreateFile(lpszFileName, dwAccess, dwShareMode, &sa, dwCreate,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return fail(GetLastError());

  m_hFile = hFile;
  m_bCloseOnDelete = TRUE;
  m_strFileName = szFullName;
  return TRUE;
}

DWORD CFile::GetPosition() const {
  // 0xFFFFFFFF is both the failure value and a possible position, so only the last error tells
  // them apart, and it must be cleared first.
  SetLastError(NO_ERROR);
  DWORD dwPos = SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
  if (dwPos == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) ThrowLastError();
  return dwPos;
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
  SetLastError(NO_ERROR);
  DWORD dwNew = SetFilePointer(m_hFile, lOff, nullptr, (DWORD)nFrom);
  if (dwNew == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) ThrowLastError();
  return (LONG)dwNew;
}

// Through Seek, so that a derived file's own positions and length count.
DWORD CFile::GetLength() const {
  CFile *self = const_cast<CFile *>(this);
  // Seek returns a LONG; the cast gives back the unsigned position. The file pointer really moves
  // to the end and back, so the handle must not be used elsewhere meanwhile.
  DWORD dwCur = (DWORD)self->Seek(0, current);
  DWORD dwLen = self->SeekToEnd();
  self->Seek((LONG)dwCur, begin);
  return dwLen;
}

void CFile::SetLength(DWORD dwNewLen) {
  // SetEndOfFile cuts or extends the file at the current position, hence the Seek. The position
  // stays at the new end: a caller at 500 who sets the length to 100 is then at 100.
  Seek((LONG)dwNewLen, begin);
  if (!SetEndOfFile(m_hFile)) ThrowLastError();
}

UINT CFile::Read(void *lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  DWORD dwRead = 0;
  if (!CurrentFileCalls().pfnReadFile(m_hFile, lpBuf, nCount, &dwRead, nullptr)) ThrowLastError();
  return (UINT)dwRead;
}

void CFile::Write(const void *lpBuf, UINT nCount) {
  if (nCount == 0) return;
  DWORD nWritten = 0;
  if (!CurrentFileCalls().pfnWriteFile(m_hFile, lpBuf, nCount, &nWritten, nullptr)) ThrowLastError();
  if (nWritten != nCount) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

void CFile::LockRange(DWORD dwPos, DWORD dwCount) {
  if (!LockFile(m_hFile, dwPos, 0, dwCount, 0)) ThrowLastError();
}

void CFile::UnlockRange(DWORD dwPos, DWORD dwCount) {
  if (!UnlockFile(m_hFile, dwPos, 0, dwCount, 0)) ThrowLastError();
}

void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  if (!CurrentFileCalls().pfnFlushFileBuffers(m_hFile)) ThrowLastError();
}

void CFile::Close() {
  BOOL bError = FALSE;
  DWORD error = NO_ERROR;
  if (m_hFile != hFileNull) {
    bError = !CurrentFileCalls().pfnCloseHandle(m_hFile);
    // Read before the string work below, which could change it. The members are then reset before
    // the throw, so the destructor does not close the handle again.
    error = GetLastError();
  }
  CString name = m_strFileName;
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
  if (bError) ThrowFileError(error, name);
}

void CFile::Abort() {
  if (m_hFile != hFileNull) CurrentFileCalls().pfnCloseHandle(m_hFile);  // errors do not matter here
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}

BOOL CFile::GetStatus(CFileStatus &rStatus) const {
  // Zeroing the record also ends the name with a NUL, since at most size - 1 characters are
  // copied. Without an open file the name is all that is filled in.
  std::memset(static_cast<void *>(&rStatus), 0, sizeof rStatus);
  size_t n = (size_t)m_strFileName.GetLength();
  if (n >= sizeof rStatus.m_szFullName) n = sizeof rStatus.m_szFullName - 1;
  std::memcpy(rStatus.m_szFullName, (LPCTSTR)m_strFileName, n);
  if (m_hFile == hFileNull) return TRUE;

  FILETIME ftCreate, ftAccess, ftModify;
  if (!GetFileTime(m_hFile, &ftCreate, &ftAccess, &ftModify)) return FALSE;
  DWORD dwSize = GetFileSize(m_hFile, nullptr);
  if (dwSize == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return FALSE;
  rStatus.m_size = (LONG)dwSize;
  if (!m_strFileName.IsEmpty()) {
    DWORD dwAttributes = GetFileAttributesA(m_strFileName);
    if (dwAttributes != INVALID_FILE_ATTRIBUTES) rStatus.m_attribute = (BYTE)dwAttributes;
  }
  rStatus.m_ctime = CTime(ftCreate);
  rStatus.m_atime = CTime(ftAccess);
  rStatus.m_mtime = CTime(ftModify);
  // A file system that keeps no creation or access time reports the change.
  if (rStatus.m_ctime.GetTime() == 0) rStatus.m_ctime = rStatus.m_mtime;
  if (rStatus.m_atime.GetTime() == 0) rStatus.m_atime = rStatus.m_mtime;
  return TRUE;
}

CString CFile::GetFileName() const {
  int n = m_strFileName.GetLength();
  // For "C:\DATA\X.DBF" i stops at 8, just after the last backslash, and Mid(8) gives "X.DBF". A
  // colon counts too, so "C:X.DBF" gives the same.
  int i = n;
  while (i > 0 && m_strFileName[i - 1] != '\\' && m_strFileName[i - 1] != '/' && m_strFileName[i - 1] != ':') --i;
  return m_strFileName.Mid(i);
}

CString CFile::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
  // The error carries the old name, even when the new one is the cause.
  if (!MoveFileA(lpszOldName, lpszNewName)) ThrowFileError(GetLastError(), lpszOldName);
}

void CFile::Remove(LPCTSTR lpszFileName) {
  if (!DeleteFileA(lpszFileName)) ThrowFileError(GetLastError(), lpszFileName);
}
