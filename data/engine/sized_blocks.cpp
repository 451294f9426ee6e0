// Sized blocks over the C heap. Released bytes are overwritten first, so a
// stale pointer into an engine record reads a recognisable pattern.
#include "data/engine/sized_blocks.h"

#include <cstdlib>
#include <cstring>

#include "foundation/runtime_error.h"

namespace {
constexpr int kSizedBlocksOutOfMemoryError = 107;
constexpr unsigned char kFreedByte = 0x44;
}  // namespace

void *AllocBlock(size_t size) {
  // calloc of 0 may answer null; a block of one byte still reads as empty.
  void *block = std::calloc(size ? size : 1, 1);
  if (!block) RaiseError(kSizedBlocksOutOfMemoryError);
  return block;
}

void FreeBlock(void *block, size_t size) {
  if (!block) return;
  std::memset(block, kFreedByte, size);
  std::free(block);
}

char *DupBlockString(const char *text) {
  const size_t size = std::strlen(text) + 1;
  char *copy = static_cast<char *>(AllocBlock(size));
  std::memcpy(copy, text, size);
  return copy;
}

void FreeBlockString(char *text) {
  if (text) FreeBlock(text, std::strlen(text) + 1);
}
