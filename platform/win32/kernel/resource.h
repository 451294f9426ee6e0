// The resource calls: finding, loading and locking a resource of a loaded
// library, and loading a string from its string table. The resources are
// those our resource compiler put into the library (resource_image.h).
#pragma once

#include "platform/win32/types.h"

#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)((WORD)(i)))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_ACCELERATOR MAKEINTRESOURCEA(9)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)

// ---- FindResourceA ----
// A name or type is an ordinal (MAKEINTRESOURCEA), "#n" for ordinal n, or a
// text compared without regard to case.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// ---- EnumResourceNamesA ----
// Calls the procedure with each name of the type, in the image's order
// (ordinals rising, then texts); a text name is passed as its upper-case
// text. FALSE with ERROR_RESOURCE_TYPE_NOT_FOUND when the module has no
// resource of the type, and with ERROR_RESOURCE_ENUM_USER_STOP when the
// procedure answered FALSE.
typedef BOOL(CALLBACK *ENUMRESNAMEPROCA)(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param);
BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param);
// ---- LoadResource ----
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// ---- LockResource ----
LPVOID LockResource(HGLOBAL data);
// ---- SizeofResource ----
DWORD SizeofResource(HMODULE module, HRSRC resource);
// ---- FreeResource ----
// Resources stay mapped with their library; as on 32-bit Windows this does
// nothing and returns FALSE.
BOOL FreeResource(HGLOBAL data);
// ---- LoadStringA ----
// Copies at most size - 1 characters of string id and a NUL; returns the
// number copied, 0 when the id has no string. Texts are stored as UTF-16 and
// converted to the ANSI code page 1252 ("?" for a character it lacks).
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);
