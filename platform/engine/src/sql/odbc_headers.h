// unixODBC's headers without the Windows names they declare for themselves:
// their ULONG is unsigned long and their HWND a plain pointer where the
// Windows layer has 32 bits and a handle type of its own, and their BOOL is a
// macro. One unit may see both; no ODBC call takes any of them by that name.
#pragma once

#define ULONG unixodbc_ULONG
#define HWND unixodbc_HWND
#include <sql.h>
#include <sqlext.h>
#undef ULONG
#undef HWND
#undef BOOL
