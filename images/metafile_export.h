// Producers of metafile files: a clipboard metafile picture stored as a
// placeable Windows metafile, and the placeholder picture with a text that
// stands in for an image a browser cannot be sent.
#pragma once

#include "platform/win32/gdi/metafile/metafile.h"

class CFileName;

// 1 written, 0 not (no picture, the file cannot be created, or a write
// failed, which removes the file).
int WriteMetafilePictAsWmf(const METAFILEPICT *picture, const char *name);
// A square picture with the text in the fixed font on the colour, framed
// in black, converted for a browser; true with its name in `out`.
bool MakeTextPlaceholderImage(CFileName &out, const char *text, COLORREF colour);
