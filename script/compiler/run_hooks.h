// The points of start-up, shutdown, a compile and every script run at which
// a debugger would be told what happens. This system has no debugger and
// never arms the interpreter's per-statement stop, so each returns at once;
// the calls keep the points where the run paths pass them.
#pragma once

#include <cstdint>

inline void DebugStartupHook() {}
inline void DebugShutdownHook() {}
// Entering the SUSPEND state; the pointer is the suspended run's.
inline void SuspendHook(void *) {}
// The dispatch loop after a run was interrupted.
inline void InterruptHook() {}
// kind 0: a call frame is left; 1: the dispatch loop handles an exception.
inline void FrameHook(int) {}
inline void RunEndHook() {}
// A compile of the file (null: of a text) runs.
inline void EmptyCompileHook(const char *) {}
