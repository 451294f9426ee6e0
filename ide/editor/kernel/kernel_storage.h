// Storage: the kernel's accounting allocator. Every block the kernel takes
// for itself (undo chunks, marker blocks, line pages, write buffers) goes
// through the host's allocate callback and is counted, so that opcode 100
// can tell the host what one text costs.
#pragma once

#include <cstdint>

#include "ide/editor/kernel/kernel_api.h"

namespace edit_kernel {

class Storage {
 public:
  explicit Storage(IDEEditAPI *api) : api_(api) {}

  // Does not test the result: callers raise kErrOutOfMemory on null.
  void *Allocate(uint32_t bytes);
  void Free(void *block, uint32_t bytes);
  // Counts a block the kernel keeps in its own containers (line pages) so
  // the figures stay whole; Uncount gives it back.
  void Count(uint32_t bytes) { bytesInUse_ += bytes; ++allocations_; }
  void Uncount(uint32_t bytes) { bytesInUse_ -= bytes; --allocations_; }

  uint32_t BytesInUse() const { return bytesInUse_; }
  uint32_t Allocations() const { return allocations_; }
  IDEEditAPI *Api() const { return api_; }

 private:
  IDEEditAPI *api_;
  uint32_t bytesInUse_ = 0;
  uint32_t allocations_ = 0;
};

}  // namespace edit_kernel
