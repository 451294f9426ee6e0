// GetCurrentProcessId and GetCurrentThreadId over getpid and gettid.
#include "platform/win32/kernel/current_ids.h"

#include <unistd.h>

// ---- GetCurrentProcessId ----
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// ---- GetCurrentThreadId ----
DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }
