// The GIF writer: a palette DIB of 1, 4 or 8 bits as a single-image GIF87a
// file, compressed with LZW over a 5003-entry hash table, codes least
// significant bit first in sub-blocks of 254 bytes.
#pragma once

#include "platform/win32/gdi/gdi.h"

// 1 when the file was written. A refused DIB (not one plane, compressed,
// another bit count, no pixels) or a file that cannot be created gives 0
// without writing; a write that fails part-way removes the file and gives 0.
// With `createNew` the file must not exist yet.
int WriteDibAsGif(const BITMAPINFOHEADER *dib, const char *path, bool createNew = false);
