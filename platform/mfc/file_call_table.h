// The five Windows file calls through which CFile opens, reads, writes,
// flushes and closes its file. They are the kernel layer's own until the
// program's file-call layer installs its wrappers at start-up (before any
// other thread runs), so that every file and pipe the program opens passes
// through that layer.
#pragma once

#include "platform/win32/kernel/file_io.h"
#include "platform/win32/types.h"

struct FileCallTable {
  HANDLE (*pfnCreateFile)(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
  BOOL (*pfnReadFile)(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                      LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
  BOOL (*pfnWriteFile)(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                       LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
  BOOL (*pfnFlushFileBuffers)(HANDLE hFile);
  BOOL (*pfnCloseHandle)(HANDLE hObject);
};

// The kernel layer's own calls.
const FileCallTable &KernelFileCalls();
// The calls CFile uses now.
const FileCallTable &CurrentFileCalls();
// Makes CFile use these calls from now on; every entry must be set.
void InstallFileCallTable(const FileCallTable &table);
