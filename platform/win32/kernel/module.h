// Loading of libraries (the system's "DLLs") into the process and lookup of
// their exports. A library is a Linux shared object that keeps its Windows
// file name (ZLW32.DLL, VELM0009.DLL); a bare name is looked for only in the
// program's own directory, never in the current directory. Module file names
// are Windows names, mapped through the path model's volumes.
#pragma once

#include <string>

#include "platform/win32/types.h"

// ---- LoadLibraryA ----
// A bare name (no "\" or "/") is found among the loaded modules first, then in
// the program's directory, compared without regard to case; ".DLL" is added
// to a name without extension, as on Windows. A name with a drive or UNC root,
// or beginning with a slash, is a Windows name resolved through the path
// model. Differs from Windows: the current directory, the system directories
// and PATH are never searched, and a relative path is taken from the
// program's directory.
HMODULE LoadLibraryA(LPCSTR name);
// ---- LoadLibraryExA ----
// With LOAD_LIBRARY_AS_DATAFILE the file is read, never loaded: none of its
// code runs, GetProcAddress finds nothing in it, and its resources come from
// the image its file holds (checked to lie whole inside the file; without
// one its resource calls find nothing). Each such open is a module of its
// own. Other flags are not kept: the library is loaded as LoadLibraryA
// loads it.
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags);
// ---- FreeLibrary ----
BOOL FreeLibrary(HMODULE module);
// ---- GetProcAddress ----
// By name, or by ordinal (a name whose high word is 0) through the library's
// ordinal table (module_exports.h).
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// The module's resource image (resource_image.h) as GetProcAddress finds it,
// with its errors; found once per load of the library.
FARPROC ModuleResourceImage(HMODULE module);
// ---- GetModuleFileNameA ----
// NULL gives the program's own file. The name is the Windows name of the
// module's file; a file that no configured volume holds has none and fails
// with ERROR_PATH_NOT_FOUND.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
// ---- GetModuleHandleA ----
// NULL gives the program; otherwise a loaded library by its file name.
HMODULE GetModuleHandleA(LPCSTR name);

// The Windows name of the program's directory with a trailing backslash
// ("C:\APP\BIN\"); empty when no configured volume holds it.
std::string ProgramDirectory();
// Whether a directory (a Linux path) belongs to the user and the user may
// write in it; for the program's directory: whether a file kept beside the
// program is the user's own.
bool IsDirectoryTheUsers(const std::string &linuxPath);
bool IsProgramDirectoryTheUsers();
