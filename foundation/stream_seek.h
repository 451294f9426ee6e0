// The seek of the streams over a text in memory or in a value cell: a position
// is a byte offset into the text, and no seek takes it outside the text.
#pragma once

#include "platform/win32/types.h"

// Moves `position` by `offset` from the origin (0 the beginning, 1 the
// position, 2 the end of a text of `length` bytes), kept between 0 and the
// length, and returns it; -1, leaving it, for an unknown origin.
LONG SeekWithinText(LONG &position, LONG offset, UINT origin, LONG length);
