// Semaphore objects, named or not. A named semaphore is shared by every process
// of the user's run directory (shared_segment.h). The server agent's pipe
// worker hands each request to the main thread with an unnamed one.
#pragma once

#include "platform/win32/types.h"

#define SEMAPHORE_MODIFY_STATE 0x0002
#define SEMAPHORE_ALL_ACCESS 0x1F0003

// ---- CreateSemaphoreA ----
// An existing semaphore of the name is opened (the counts given are then
// ignored) and the last error is ERROR_ALREADY_EXISTS.
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                        LPCSTR lpName);
// ---- OpenSemaphoreA ----
// Access rights are not checked: only the user's own processes reach the
// object at all.
HANDLE OpenSemaphoreA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// ---- ReleaseSemaphore ----
BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, PLONG lpPreviousCount);
