// The main-thread rule of the window manager. One thread owns every window,
// timer and the message queue: the first thread that uses the window manager.
// Other threads may only post messages and check handles; any other call from
// them is a fault in the caller, so it ends the process with the call's name
// instead of corrupting state no lock protects.
#pragma once

#include <string>

#include "platform/win32/types.h"

// Makes the calling thread the window thread when there is none yet; aborts,
// naming the call, when another thread already is.
void RequireWindowThread(const char *call);

// Makes the calling thread the window thread when there is none yet, and
// returns the window thread's identifier (never aborts).
DWORD ClaimWindowThread();

// The window thread's identifier; 0 while no thread has used the window
// manager.
DWORD WindowThreadId();

// Ends the process after writing why to the standard error. Used for faults
// that must not be survived: a cross-thread call, runaway nesting of sent
// messages, a wait that could never end under the test clock.
[[noreturn]] void AbortWindowManager(const std::string &why);
