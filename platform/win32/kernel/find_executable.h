// FindExecutableA: the program that opens a document, found through the file
// associations of the registry (HKEY_CLASSES_ROOT\.ext names a class whose
// shell\open\command holds the program's command line).
#pragma once

#include "platform/win32/types.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_NOASSOC 31

// ---- FindExecutableA ----
// Returns a value above 32 on success and the program's name in lpResult
// (MAX_PATH characters); otherwise SE_ERR_FNF, SE_ERR_PNF or SE_ERR_NOASSOC.
// A document that is itself a program (.exe, .com, .bat) is its own program.
HINSTANCE FindExecutableA(LPCSTR lpFile, LPCSTR lpDirectory, LPSTR lpResult);
