// The shared scratch text: one program-wide buffer into which native objects
// write texts that they hand out as property values (an enumerator's member
// name, an event's parameter text). A reader copies the text at once; the
// next writer overwrites it.
#pragma once

#include <cstddef>

// The buffer, grown to hold at least `size` bytes.
char *ScratchText(size_t size);
