// The zero-filled sized blocks in which the table drivers, the rowsets and
// the engine-call wrappers keep engine records, buffers and key texts. The
// owner gives a block's size back when it releases it.
#pragma once

#include <cstddef>

// A block of `size` zero bytes; out of memory raises run-time error 107.
void *AllocBlock(size_t size);
// Overwrites the block with 0x44 and releases it; nothing for null.
void FreeBlock(void *block, size_t size);
// A block holding a copy of the text with its NUL, of any length.
char *DupBlockString(const char *text);
// Releases a text made by DupBlockString; nothing for null.
void FreeBlockString(char *text);
