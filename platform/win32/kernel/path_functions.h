// The path functions of the kernel: full names, the current directory, short
// and long forms, the temporary directory and temporary names, and the
// Windows and system directories. "C:\WINDOWS"-style locations (where INI
// files without a path and the registry live) are the settings directory:
// $VELMORA_SETTINGS_DIR, else $XDG_CONFIG_HOME/velmora, else
// ~/.config/velmora; it is created (mode 0700) when something is first
// written there.
#pragma once

#include <string>

#include "platform/win32/types.h"

// ---- GetFullPathNameA ----
// A reserved device name gives "\\.\NAME", as on Windows.
DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR *lpFilePart);
// ---- GetCurrentDirectoryA ----
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
// ---- SetCurrentDirectoryA ----
// Also makes the directory the process's working directory.
BOOL SetCurrentDirectoryA(LPCSTR lpPathName);
// ---- GetShortPathNameA ----
// Gives the full name's short form, also for a relative name.
DWORD GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer);
// ---- GetLongPathNameA ----
// Gives the full name's long form, also for a relative name.
DWORD GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer);
// ---- GetTempPathA ----
// From TMP, TEMP or TMPDIR (a Linux path, or a Windows name), else /tmp.
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// ---- GetTempFileNameA ----
// With uUnique 0 the file is created, exclusively, as on Windows.
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);
// ---- GetWindowsDirectoryA ----
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
// ---- GetSystemDirectoryA ----
// The SYSTEM32 folder of the Windows directory (nothing is kept there).
UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);

// The settings directory as a Linux path.
std::string SettingsDirectory();
// Creates the settings directory when it is missing; false with errno set
// when that fails.
bool EnsureSettingsDirectory();
