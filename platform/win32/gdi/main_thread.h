// The one thread that owns every window, device context and drawing object:
// the first thread that uses the window manager or the drawing layer. Other
// threads may only post messages and check handles; a drawing call from one
// of them is a fault in the caller, so it ends the process with the call's
// name instead of corrupting tables no lock protects.
#pragma once

#include "platform/win32/types.h"

// The function a call was written in, taken where a default argument is
// evaluated: at the call site. Stands in for DrawingCallSite, which
// clang 14 over this C++ library cannot compile.
struct DrawingCallSite {
  const char *function = "";
  static constexpr DrawingCallSite current(const char *function = __builtin_FUNCTION()) { return {function}; }
  constexpr const char *function_name() const { return function; }
};

// Makes the calling thread the main thread when there is none yet, and
// returns the main thread's identifier.
DWORD ClaimMainThread();

// The main thread's identifier; 0 while no thread has drawn or made a
// window.
DWORD MainThreadId();

// Aborts, naming the function `where` stands in (by default the caller),
// when the calling thread is not the main thread; makes it the main thread
// when there is none yet. Every drawing entry point begins with it.
void RequireDrawingThread(const DrawingCallSite &where = DrawingCallSite::current());
