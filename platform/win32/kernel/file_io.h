// Opening files and reading and writing them through handles: CreateFileA and
// the functions on its handles. Access and share modes, creation dispositions,
// the read-only attribute and byte-range locks behave as on Windows (see
// open_file_registry.h for how sharing and locks are enforced). Names go
// through the path model (path_model.h); NUL opens /dev/null, CON the
// process's standard input (read access) or standard output; PRN, AUX,
// COM1-9 and LPT1-9 name ports that do not exist here and fail with
// ERROR_FILE_NOT_FOUND, as an absent port does on Windows. A pipe name
// ("\\.\pipe\NAME") opens the client end of a named pipe (named_pipe.h).
#pragma once

#include "platform/win32/types.h"

#define GENERIC_READ 0x80000000
#define GENERIC_WRITE 0x40000000
#define GENERIC_EXECUTE 0x20000000
#define GENERIC_ALL 0x10000000
#define DELETE 0x00010000
#define FILE_READ_DATA 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_EXECUTE 0x0020
#define FILE_READ_ATTRIBUTES 0x0080
#define FILE_WRITE_ATTRIBUTES 0x0100

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_FLAG_WRITE_THROUGH 0x80000000
#define FILE_FLAG_OVERLAPPED 0x40000000
#define FILE_FLAG_NO_BUFFERING 0x20000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003

struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
typedef OVERLAPPED *LPOVERLAPPED;

struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};
typedef BY_HANDLE_FILE_INFORMATION *LPBY_HANDLE_FILE_INFORMATION;

// ---- CreateFileA ----
// FILE_FLAG_OVERLAPPED is refused with ERROR_NOT_SUPPORTED: files are read and
// written synchronously here. The other flags are hints and are taken as
// such, except FILE_FLAG_WRITE_THROUGH (synchronous writes) and
// FILE_FLAG_DELETE_ON_CLOSE, which do what they say. A template file is
// ignored, as Windows ignores it when opening an existing file.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// ---- ReadFile ----
// An OVERLAPPED record on these synchronous handles gives the position to
// read at, as on Windows.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped);
// ---- WriteFile ----
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped);
// ---- SetFilePointer ----
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
// ---- SetEndOfFile ----
BOOL SetEndOfFile(HANDLE hFile);
// ---- FlushFileBuffers ----
BOOL FlushFileBuffers(HANDLE hFile);
// ---- GetFileSize ----
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
// ---- GetFileType ----
DWORD GetFileType(HANDLE hFile);
// ---- GetFileTime ----
BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime);
// ---- SetFileTime ----
// Linux cannot set a file's birth time: a creation time other than the one
// the file has fails with ERROR_NOT_SUPPORTED and changes nothing. A time of
// zero leaves that time as it is.
BOOL SetFileTime(HANDLE hFile, const FILETIME *lpCreationTime, const FILETIME *lpLastAccessTime,
                 const FILETIME *lpLastWriteTime);
// ---- GetFileInformationByHandle ----
BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
// ---- LockFile ----
// Locks are exclusive, as on Windows. Other processes see them as Linux
// open-file-description locks: a write lock from a handle that may write, a
// read lock from a read-only handle (Linux allows no more there), so two
// read-only handles of different processes can lock the same range.
BOOL LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToLockLow,
              DWORD nNumberOfBytesToLockHigh);
// ---- UnlockFile ----
BOOL UnlockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToUnlockLow,
                DWORD nNumberOfBytesToUnlockHigh);
