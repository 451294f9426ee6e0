// Waiting on kernel objects. Each kind decides what being signalled means (a
// process has ended, later a mutex is free); this is the common entry.
#pragma once

#include "platform/win32/types.h"

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFF

// ---- WaitForSingleObject ----
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
