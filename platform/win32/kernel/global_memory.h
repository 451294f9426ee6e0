// Global memory blocks as the clipboard hands them around: allocated with
// flags, locked to a pointer (the lock count kept), sized and freed. Blocks
// live in this process only; a handle that no allocation gave is refused
// with ERROR_INVALID_HANDLE instead of being followed.
#pragma once

#include "platform/win32/types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

// ---- GlobalAlloc ----
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// ---- GlobalLock ----
LPVOID GlobalLock(HGLOBAL hMem);
// ---- GlobalUnlock ----
// TRUE while the block stays locked; FALSE with NO_ERROR when this was the last lock.
BOOL GlobalUnlock(HGLOBAL hMem);
// ---- GlobalFree ----
// Null on success, else the handle.
HGLOBAL GlobalFree(HGLOBAL hMem);
// ---- GlobalSize ----
SIZE_T GlobalSize(HGLOBAL hMem);
