// A command's file-name argument taken from the top of the value stack: the
// value's text is resolved as a typed argument name would be, and the value
// leaves the stack once the name is resolved.
#pragma once

#include "platform/win32/types.h"

// As ResolveFileNameArgument for the text of the value on top (a value that
// is no text is error 163). The value is dropped after the resolution; an
// error raised while resolving leaves it for the error's unwinding.
bool ResolveFileNameFromStack(int type, const char **text, DWORD flags, UINT promptId, bool intern);
