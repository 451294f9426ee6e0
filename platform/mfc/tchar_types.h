// The generic-text names that the class library's signatures use. The system
// is built single-byte (ANSI, code page 1252), so a TCHAR is a char and the
// generic string pointers are the plain char pointers of types.h.
#pragma once

#include "platform/win32/types.h"

typedef char TCHAR;
typedef char *LPTSTR;
typedef const char *LPCTSTR;
typedef UINT *PUINT;
