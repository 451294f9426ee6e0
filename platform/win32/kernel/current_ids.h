// The identifiers of the running process and of the calling thread. The
// window layer keys its main-thread rule and PostThreadMessageA on the thread
// identifier, so it is the kernel's thread id (gettid), unique among the live
// threads of the system as on Windows.
#pragma once

#include "platform/win32/types.h"

// ---- GetCurrentProcessId ----
DWORD GetCurrentProcessId();
// ---- GetCurrentThreadId ----
DWORD GetCurrentThreadId();
