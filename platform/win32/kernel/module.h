// Loading of libraries (the system's "DLLs") into the process and lookup of
// their exports. A library is a Linux shared object that keeps its Windows
// file name (ZLW32.DLL, VELM0009.DLL); it is looked for only in the program's
// own directory, never in the current directory.
#pragma once

#include "platform/win32/types.h"

// ---- LoadLibraryA ----
// A bare name (no "\" or "/") is found among the loaded modules first, then in
// the program's directory, compared without regard to case; ".DLL" is added
// to a name without extension, as on Windows. Differs from Windows: the current
// directory, the system directories and PATH are never searched, and a
// relative path is taken from the program's directory.
HMODULE LoadLibraryA(LPCSTR name);
// ---- FreeLibrary ----
BOOL FreeLibrary(HMODULE module);
// ---- GetProcAddress ----
// By name, or by ordinal (a name whose high word is 0) through the library's
// ordinal table (module_exports.h).
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// ---- GetModuleFileNameA ----
// NULL gives the program's own file. Until the file layer's path model exists
// the name is the Linux path.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
// ---- GetModuleHandleA ----
// NULL gives the program; otherwise a loaded library by its file name.
HMODULE GetModuleHandleA(LPCSTR name);
