// The private-profile (INI file) functions with Windows' semantics. Sections
// and keys match without case; blanks around names and values are dropped and
// a value enclosed in matching double or single quotes loses them; lines that
// begin with ";" are comments. The first of several sections (or keys) of the
// same name is the one read and written. Writes keep every other line, comment
// and line ending of the file and replace the file atomically
// (text_store_file.h). A file name without a path lives in the Windows
// directory (the settings directory, path_functions.h); a NULL name is
// "win.ini" there.
#pragma once

#include "platform/win32/types.h"

// ---- GetPrivateProfileStringA ----
// A NULL section lists the section names, a NULL key the keys of the section,
// each ended by a NUL and the list by another; a list that does not fit is
// cut, ended by two NULs, and nSize - 2 returned. A value that does not fit is
// cut and nSize - 1 returned. A missing key gives the default without its
// trailing blanks.
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName);
// ---- GetPrivateProfileIntA ----
// A missing or empty value gives the default; otherwise the decimal (or 0x
// hexadecimal) number the value begins with, 0 when it begins with none.
UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
// ---- GetPrivateProfileSectionA ----
// The section's lines as "key=value" strings, listed like the names above.
DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
// ---- GetPrivateProfileSectionNamesA ----
DWORD GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);
// ---- WritePrivateProfileStringA ----
// A NULL value deletes the key, a NULL key the whole section. With all three
// NULL there is nothing to flush (writes are never cached) and the result is
// TRUE.
BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
// ---- WritePrivateProfileSectionA ----
// Replaces the section's lines by the NUL-separated, double-NUL-ended
// strings; a NULL text deletes the section.
BOOL WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);
