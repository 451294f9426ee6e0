// The BMP writer: a DIB block as a BMP file, its header taken unchanged.
#pragma once

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/global_memory.h"

// 1 written, 0 not (the block holds no 40-byte header, the file cannot be
// created, or a write failed, which removes the file). With `createNew` the
// file must not exist yet.
int WriteDibAsBmp(HGLOBAL dib, const char *name, bool createNew = false);
