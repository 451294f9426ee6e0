// Listing a directory the Windows way: FindFirstFileA with a name or a
// pattern, then FindNextFileA until ERROR_NO_MORE_FILES. Patterns match as in
// wildcard.h, against the long name or the 8.3 alternate name. Entries come in
// the order of their upper-case names, "." and ".." first in every directory
// but a volume's root, as an NTFS volume lists them.
#pragma once

#include "platform/win32/types.h"

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA *LPWIN32_FIND_DATAA;

// ---- FindFirstFileA ----
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
// ---- FindNextFileA ----
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
// ---- FindClose ----
BOOL FindClose(HANDLE hFindFile);
