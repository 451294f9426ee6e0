// Files and directories by name: attributes, delete, move, copy, create and
// remove directories, with the Windows rules callers rely on (a read-only file
// cannot be deleted, a file held open without FILE_SHARE_DELETE cannot be
// deleted or renamed, MoveFileA never replaces a file). Names of devices are
// not files: these functions answer ERROR_FILE_NOT_FOUND for them.
#pragma once

#include "platform/win32/kernel/file_info.h"
#include "platform/win32/types.h"

// ---- GetFileAttributesA ----
DWORD GetFileAttributesA(LPCSTR lpFileName);
// ---- SetFileAttributesA ----
// FILE_ATTRIBUTE_READONLY sets or clears the write permission (all write bits
// off, or the owner's back on). Hidden is a leading dot in the name and cannot
// be given to a name without one: asking for it there fails with
// ERROR_ACCESS_DENIED. Archive, system, normal and temporary have nothing to
// change on Linux and are accepted as they are.
BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
// ---- DeleteFileA ----
BOOL DeleteFileA(LPCSTR lpFileName);
// ---- MoveFileA ----
BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
// ---- MoveFileExA ----
// With MOVEFILE_REPLACE_EXISTING an existing file is replaced in one step (a
// rename), so that readers find the old file or the new one and never none.
// Other flags than the two below are refused with ERROR_INVALID_PARAMETER.
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
// ---- CopyFileA ----
// The copy gets the source's read-only state and last-write time; a copy that
// fails part way is deleted again.
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
// ---- CreateDirectoryA ----
// We keep no security descriptors: given attributes make the directory its
// owner's alone (mode 0700), without them it is open as the umask leaves it.
BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// ---- RemoveDirectoryA ----
// The process's current directory cannot be removed (ERROR_SHARING_VIOLATION),
// as on Windows, which holds it open.
BOOL RemoveDirectoryA(LPCSTR lpPathName);
