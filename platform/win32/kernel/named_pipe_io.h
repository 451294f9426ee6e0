// What the file functions (file_io.cpp) ask of a pipe end: a client opens a
// pipe by name with CreateFileA, and ReadFile, WriteFile and FlushFileBuffers
// on a pipe handle come here.
#pragma once

#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/path_model.h"
#include "platform/win32/types.h"

// The client end of the pipe a full name names; INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when no server of the name runs, ERROR_PIPE_BUSY when
// its queue of waiting clients is full, ERROR_ACCESS_DENIED when the server
// is not a process of the same user.
HANDLE OpenPipeClient(const FullPath &full, DWORD desiredAccess);

BOOL ReadPipe(KernelObject &pipe, LPVOID buffer, DWORD count, LPDWORD bytesRead);
BOOL WritePipe(KernelObject &pipe, LPCVOID data, DWORD count, LPDWORD bytesWritten);
// Waits until the other end has read everything written to it, or has gone.
BOOL FlushPipe(KernelObject &pipe);
