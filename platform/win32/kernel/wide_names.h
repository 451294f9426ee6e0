// The wide-character forms of the file and pipe calls that the file-call layer
// passes on. Inside the system names are in code page 1252, so a wide name is
// converted to it first; a name with a character the code page lacks fails
// with ERROR_INVALID_NAME instead of reaching a file under a name with "?"
// put in its place.
#pragma once

#include "platform/win32/kernel/file_io.h"
#include "platform/win32/types.h"

// ---- CreateFileW ----
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// ---- CreateNamedPipeW ----
HANDLE CreateNamedPipeW(LPCWSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                        DWORD nOutBufferSize, DWORD nInBufferSize, DWORD nDefaultTimeOut,
                        LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// ---- WaitNamedPipeW ----
BOOL WaitNamedPipeW(LPCWSTR lpNamedPipeName, DWORD nTimeOut);
