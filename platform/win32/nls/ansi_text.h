// The Windows text functions on ANSI characters (code page 1252): OEM
// conversion to and from code page 437, case mapping and character tests.
// They read the same code-page tables as the language drivers.
#pragma once

#include "platform/win32/types.h"

// ---- CharToOemA ----
// A character that code page 437 lacks becomes its unaccented letter when 437
// has that (Windows' best fit), else "?".
BOOL CharToOemA(LPCSTR source, LPSTR destination);
// ---- CharToOemBuffA ----
BOOL CharToOemBuffA(LPCSTR source, LPSTR destination, DWORD length);
// ---- OemToCharA ----
BOOL OemToCharA(LPCSTR source, LPSTR destination);
// ---- OemToCharBuffA ----
BOOL OemToCharBuffA(LPCSTR source, LPSTR destination, DWORD length);
// ---- CharUpperBuffA ----
DWORD CharUpperBuffA(LPSTR text, DWORD length);
// ---- CharLowerBuffA ----
DWORD CharLowerBuffA(LPSTR text, DWORD length);
// ---- IsCharAlphaA ----
BOOL IsCharAlphaA(CHAR c);
// ---- IsCharAlphaNumericA ----
BOOL IsCharAlphaNumericA(CHAR c);
// ---- IsCharUpperA ----
BOOL IsCharUpperA(CHAR c);
// ---- IsCharLowerA ----
BOOL IsCharLowerA(CHAR c);
// ---- GetACP ----
UINT GetACP();
// ---- GetOEMCP ----
UINT GetOEMCP();
