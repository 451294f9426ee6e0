// Threads of the process and pausing the calling one. A thread started here is
// a kernel object whose handle is signalled when the thread function returns;
// its exit code is the function's result.
#pragma once

#include "platform/win32/types.h"

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);

// ---- CreateThread ----
// The stack size is left to the system; CREATE_SUSPENDED fails with
// ERROR_NOT_SUPPORTED.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId);
// ---- GetExitCodeThread ----
// For threads started by CreateThread; the thread handle of a started program
// fails with ERROR_INVALID_HANDLE (its exit code is the program's).
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// ---- GetCurrentThreadId ----
DWORD GetCurrentThreadId();
// ---- Sleep ----
// Sleep(0) gives up the rest of the time slice.
void Sleep(DWORD dwMilliseconds);
