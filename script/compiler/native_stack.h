// How much of the native (machine) stack is left to the running thread. The
// parsers and the interpreter check it before they recurse further, so that
// a deeply nested source or call chain ends in a run-time error instead of a
// crash.
#pragma once

#include <cstddef>

// Bytes between the current stack position and the stack's limit.
size_t NativeStackRemaining();
