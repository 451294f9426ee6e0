// Sections of shared memory and views of them. A named section is shared by
// every process of the user's run directory and lives while any of them holds
// a handle or a view of it (shared_segment.h); a new one is zero-filled.
// Only sections backed by the page file are made: the system maps no files.
#pragma once

#include "platform/win32/types.h"

#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define SEC_COMMIT 0x08000000
#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

// ---- CreateFileMappingA ----
// A real file (hFile other than INVALID_HANDLE_VALUE) fails with
// ERROR_NOT_SUPPORTED. An existing section of the name is opened with the
// size it has and the last error is ERROR_ALREADY_EXISTS. The SEC_ flags are
// accepted; memory is always committed when first touched.
HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName);
// ---- OpenFileMappingA ----
HANDLE OpenFileMappingA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// ---- MapViewOfFile ----
// The offset must be a multiple of 65536, as on Windows.
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
// ---- UnmapViewOfFile ----
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);
