// The process environment as Windows presents it: names without case, values
// in code page 1252 (Linux keeps them in UTF-8).
#pragma once

#include "platform/win32/types.h"

// ---- GetEnvironmentVariableA ----
DWORD GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
// ---- SetEnvironmentVariableA ----
// A NULL value removes the variable.
BOOL SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue);
