// Global memory blocks: each handle is the address of a block record kept
// in a table, so a stale or foreign handle is found out before use.
#include "platform/win32/kernel/global_memory.h"

#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/win32/kernel/last_error.h"

namespace {

struct Block {
  std::vector<unsigned char> bytes;
  unsigned locks = 0;
};

std::mutex &TableLock() {
  static std::mutex lock;
  return lock;
}

std::unordered_map<HGLOBAL, std::unique_ptr<Block>> &Blocks() {
  static std::unordered_map<HGLOBAL, std::unique_ptr<Block>> blocks;
  return blocks;
}

Block *Find(HGLOBAL handle) {
  auto it = Blocks().find(handle);
  if (it != Blocks().end()) return it->second.get();
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  (void)uFlags;  // every block is zero-filled and may move in no way that shows
  std::unique_ptr<Block> block(new (std::nothrow) Block);
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    block->bytes.assign(dwBytes, 0);
    block->bytes.reserve(1);  // a lock of an empty block still gives an address
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(TableLock());
  HGLOBAL handle = block.get();
  Blocks().emplace(handle, std::move(block));
  return handle;
}

LPVOID GlobalLock(HGLOBAL hMem) {
  std::lock_guard<std::mutex> guard(TableLock());
  Block *block = Find(hMem);
  if (!block) return nullptr;
  ++block->locks;
  return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL hMem) {
  std::lock_guard<std::mutex> guard(TableLock());
  Block *block = Find(hMem);
  if (!block) return FALSE;
  if (block->locks > 0) --block->locks;
  if (block->locks > 0) return TRUE;
  SetLastError(ERROR_SUCCESS);
  return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
  std::lock_guard<std::mutex> guard(TableLock());
  if (!Find(hMem)) return hMem;
  Blocks().erase(hMem);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
  std::lock_guard<std::mutex> guard(TableLock());
  Block *block = Find(hMem);
  return block ? block->bytes.size() : 0;
}
