// Conversion between the program's single-byte text and UTF-16, and UTF-8
// at the edges where text leaves the program (file names, the console, web
// pages): the Windows code-page conversion functions.
#pragma once

#include "platform/win32/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001

// ---- MultiByteToWideChar ----
// Code pages: CP_ACP (1252), CP_OEMCP (437), CP_UTF8 and any single-byte
// page ICU knows by its number (850, 1250, ...). Flags are ignored. A byte the
// page leaves undefined becomes U+FFFD; invalid UTF-8 fails with
// ERROR_NO_UNICODE_TRANSLATION.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int count, WCHAR *wide, int wideCount);
// ---- WideCharToMultiByte ----
// A character the page lacks becomes defaultChar (or "?") and sets
// *usedDefault.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR *wide, int wideCount, LPSTR text, int count,
                        LPCSTR defaultChar, LPBOOL usedDefault);
