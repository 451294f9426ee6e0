// Mutex objects, named or not. A named mutex is shared by every process of the
// user's run directory (shared_segment.h); its lock is a robust
// process-shared mutex, so when its holder ends without releasing it the next
// waiter gets it with WAIT_ABANDONED, as on Windows. A thread may take a mutex
// it holds again and must release it as often.
#pragma once

#include "platform/win32/types.h"

#define SYNCHRONIZE 0x00100000L
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS 0x1F0001

// ---- CreateMutexA ----
// An existing mutex of the name is opened (bInitialOwner is then ignored) and
// the last error is ERROR_ALREADY_EXISTS.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
// ---- OpenMutexA ----
// Access rights are not checked: only the user's own processes reach the
// object at all.
HANDLE OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// ---- ReleaseMutex ----
BOOL ReleaseMutex(HANDLE hMutex);
