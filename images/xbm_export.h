// The XBM writer: a 1-bit DIB as X bitmap C source, the last-resort image
// format for browsers.
#pragma once

#include "platform/win32/gdi/gdi.h"

// 1 written, 0 not (not 1 bit per pixel, the file cannot be created, or a
// write failed, which removes the file). Raises run-time error 107 when the
// row buffer cannot be had. With `createNew` the file must not exist yet.
int WriteDibAsXbm(const BITMAPINFOHEADER *dib, const char *name, bool createNew = false);
