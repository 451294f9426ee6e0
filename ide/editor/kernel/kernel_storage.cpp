// Storage: allocations through the host, counted per kernel instance.
#include "ide/editor/kernel/kernel_storage.h"

namespace edit_kernel {

void *Storage::Allocate(uint32_t bytes) {
  void *block = api_->allocate(bytes);
  if (block) Count(bytes);
  return block;
}

void Storage::Free(void *block, uint32_t bytes) {
  if (!block) return;
  api_->free(block);
  Uncount(bytes);
}

}  // namespace edit_kernel
