// The common dialogs' file title: the name a window shows for a file, its
// last path component.
#pragma once

#include "platform/win32/types.h"

// ---- GetFileTitleA ----
// The part of `file` after its last "\", "/" or ":" (the extension kept)
// into `title`. 0 on success; -1 for a name that names no file (empty,
// ending in a separator, or holding one of * ? " < > |); the size needed,
// with the NUL, when `size` is too small.
short GetFileTitleA(LPCSTR file, LPSTR title, WORD size);
