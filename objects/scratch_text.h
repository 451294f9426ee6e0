// The shared scratch text: one program-wide buffer into which native objects
// write texts that they hand out as property values (an enumerator's member
// name, an event's parameter text). The wrapper copies such a text into the
// script cell at once and then marks the buffer free again.
#pragma once

#include <cstddef>

// The buffer, grown to hold at least `size` bytes and marked in use.
char *ScratchText(size_t size);
// Marks the buffer free; readers of text properties call it after copying.
void ReleaseScratchText();
bool IsScratchTextInUse();
