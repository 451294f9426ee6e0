// Block cache: reads widen while access is sequential, writes stay in memory
// until a flush, an eviction or (in shared use) the release of a lock makes
// them go out. Eviction walks one ring of every cache's blocks with a CLOCK
// bit and skips pinned blocks; a dirty victim is written before it goes.
#include "platform/engine/src/block_cache.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <optional>

#include "platform/engine/src/engine_error.h"

namespace {

size_t budget = 64u * 1024 * 1024;
size_t cachedBytes = 0;  // every cache of the process
size_t cachedBlocks = 0;
std::atomic<uint64_t> cacheSyncCalls{0};
// The CLOCK hand: the next block of the ring to look at, null when no
// block is cached. New blocks join just behind it, so they are looked at last.
BlockCache::Block *hand = nullptr;

void JoinRing(BlockCache::Block &block) {
  ++cachedBlocks;
  if (!hand) {
    block.previous = block.next = hand = &block;
    return;
  }
  block.next = hand;
  block.previous = hand->previous;
  hand->previous->next = &block;
  hand->previous = &block;
}

// The bytes of evicted and forgotten blocks, by size, kept for the next
// blocks of that size (at most a budget's worth). Caches of 4 KB index pages
// and of 64 KB table blocks take turns in one budget; memory freed in 4 KB
// pieces cannot hold a 64 KB block, and memory the process touches for the
// first time costs a page fault per page.
// Never destroyed: a cache may still forget blocks while statics go at exit.
std::map<size_t, std::vector<std::vector<uint8_t>>> &Spares() {
  static auto *spares = new std::map<size_t, std::vector<std::vector<uint8_t>>>;
  return *spares;
}
size_t spareBytes = 0;

void KeepSpare(std::vector<uint8_t> &&bytes) {
  if (spareBytes + bytes.size() > budget) return;
  spareBytes += bytes.size();
  Spares()[bytes.size()].push_back(std::move(bytes));
}

// Bytes for a block of that size: a spare's (what it held is stale) or new zeros.
std::vector<uint8_t> TakeSpare(size_t size) {
  auto found = Spares().find(size);
  if (found == Spares().end() || found->second.empty()) return std::vector<uint8_t>(size);
  std::vector<uint8_t> bytes = std::move(found->second.back());
  found->second.pop_back();
  spareBytes -= size;
  return bytes;
}

void LeaveRing(BlockCache::Block &block) {
  --cachedBlocks;
  if (hand == &block) hand = block.next == &block ? nullptr : block.next;
  block.previous->next = block.next;
  block.next->previous = block.previous;
}

// Reads bytes into the parts in turn until they are full or the file ends;
// returns how many were read, or -1.
ssize_t FullPreadv(int fd, std::vector<iovec> &parts, uint64_t offset) {
  size_t done = 0, next = 0;
  while (next < parts.size()) {
    ssize_t n = preadv(fd, parts.data() + next, int(std::min<size_t>(parts.size() - next, IOV_MAX)),
                       off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += size_t(n);
    for (auto left = size_t(n); left > 0;) {  // past the parts now full
      size_t used = std::min(left, parts[next].iov_len);
      parts[next].iov_base = static_cast<uint8_t *>(parts[next].iov_base) + used;
      parts[next].iov_len -= used;
      left -= used;
      if (parts[next].iov_len == 0) ++next;
    }
  }
  return ssize_t(done);
}

ssize_t FullPread(int fd, void *data, size_t size, uint64_t offset) {
  std::vector<iovec> parts{{data, size}};
  return FullPreadv(fd, parts, offset);
}

}  // namespace

void BlockCache::SetBudget(size_t bytes) { budget = bytes; }

BlockCache::BlockCache(int descriptor, size_t blockSize) : descriptor_(descriptor), blockSize_(blockSize) {
  struct stat st{};
  if (fstat(descriptor, &st) != 0) FailOs(errno, "");
  size_ = uint64_t(st.st_size);
}

BlockCache::~BlockCache() {
  for (auto &[number, block] : blocks_) {
    cachedBytes -= block->data.size();
    LeaveRing(*block);
  }
}

void BlockCache::Load(uint64_t first, size_t count) {
  // One read for the window, straight into the blocks' own bytes.
  std::vector<std::unique_ptr<Block>> loaded(count);
  std::vector<iovec> parts(count);
  for (size_t i = 0; i < count; ++i) {
    loaded[i] = std::make_unique<Block>();
    loaded[i]->data = TakeSpare(blockSize_);
    parts[i] = {loaded[i]->data.data(), blockSize_};
  }
  ++readCalls_;
  ssize_t n = FullPreadv(descriptor_, parts, first * blockSize_);
  if (n < 0) FailOs(errno, "");
  for (size_t i = 0; i < count; ++i) {  // past the file's end a block holds zeros
    size_t got = size_t(std::clamp<ssize_t>(n - ssize_t(i * blockSize_), 0, ssize_t(blockSize_)));
    std::memset(loaded[i]->data.data() + got, 0, blockSize_ - got);
  }
  if (cipher_) {
    // Units read whole are decrypted; a unit cut short (a damaged file's
    // tail) reads as zeros rather than as ciphertext. Blocks are whole units
    // (SetCipher checks), so no unit straddles two blocks.
    const size_t unit = FileCipher::kUnit;
    const uint64_t base = first * blockSize_;
    std::vector<uint8_t> plain(unit);
    for (size_t i = 0; i < count; ++i) {
      uint8_t *bytes = loaded[i]->data.data();
      for (size_t at = 0; at < blockSize_; at += unit) {
        uint64_t offset = (first + i) * blockSize_ + at;
        if (offset < cipher_->ClearPrefix()) continue;
        if (offset + unit <= base + size_t(n)) {
          cipher_->Decrypt(offset / unit, bytes + at, plain.data());
          std::memcpy(bytes + at, plain.data(), unit);
        } else {
          std::memset(bytes + at, 0, unit);
        }
      }
    }
  }
  for (size_t i = 0; i < count; ++i) {
    uint64_t start = (first + i) * blockSize_;
    loaded[i]->valid = size_ > start ? size_t(std::min<uint64_t>(blockSize_, size_ - start)) : 0;
    cachedBytes += blockSize_;
    Keep(first + i, std::move(loaded[i]));
  }
}

void BlockCache::Keep(uint64_t number, std::unique_ptr<Block> block) {
  block->owner = this;
  block->number = number;
  JoinRing(*block);
  constexpr uint64_t kAppendReach = 16;
  if (number >= direct_.size() && number <= size_ / blockSize_ + kAppendReach) {
    // Grown by doubling; blocks cached before under numbers it now covers move in.
    size_t from = direct_.size();
    direct_.resize(std::max<size_t>(size_t(number) + 1, 2 * from), nullptr);
    for (auto it = blocks_.lower_bound(from); it != blocks_.end() && it->first < direct_.size(); ++it)
      direct_[it->first] = it->second.get();
  }
  if (number < direct_.size()) direct_[number] = block.get();
  blocks_[number] = std::move(block);
}

BlockCache::Blocks::iterator BlockCache::Forget(Blocks::iterator it) {
  if (it->first < direct_.size()) direct_[it->first] = nullptr;
  cachedBytes -= it->second->data.size();
  LeaveRing(*it->second);
  KeepSpare(std::move(it->second->data));
  return blocks_.erase(it);
}

BlockCache::Block &BlockCache::Miss(uint64_t number) {
  // Sequential misses double the window; anything else starts again at one block.
  window_ = number == lastMiss_ + 1 ? std::min(window_ * 2, kMaxReadAhead / blockSize_) : 1;
  size_t count = 1;
  while (count < window_ && !Find(number + count) && (number + count) * blockSize_ < size_) ++count;
  lastMiss_ = number + count - 1;
  EvictOverBudget(count * blockSize_);
  Load(number, count);
  return *Find(number);
}

BlockCache::View BlockCache::Look(uint64_t offset, size_t count) {
  View view;
  size_t within = size_t(offset % blockSize_);
  if (within + count <= blockSize_ && offset + count <= size_) {
    view.pin_.emplace(Get(offset / blockSize_));
    view.data_ = view.pin_->Data() + within;
  } else {
    view.copy_.resize(count);
    Read(offset, view.copy_.data(), count);
    view.data_ = view.copy_.data();
  }
  return view;
}

BlockCache::Edit BlockCache::Borrow(uint64_t offset, size_t count) {
  Edit edit;
  size_t within = size_t(offset % blockSize_);
  if (within + count > blockSize_ || offset + count > size_) return edit;
  edit.pin_.emplace(Get(offset / blockSize_));
  edit.block_ = edit.pin_->block_;
  edit.data_ = edit.pin_->Data() + within;
  edit.within_ = within;
  edit.count_ = count;
  return edit;
}

BlockCache::Edit BlockCache::Borrow(View &&view, size_t count) {
  Edit edit;
  if (!view.pin_ || !view.pin_->block_) return edit;
  edit.block_ = view.pin_->block_;
  edit.within_ = size_t(view.data_ - edit.block_->data.data());
  edit.data_ = edit.block_->data.data() + edit.within_;
  edit.count_ = count;
  edit.pin_.emplace(std::move(*view.pin_));
  return edit;
}

uint8_t *BlockCache::Edit::Change() {
  MarkChanged(*block_, within_, within_ + count_);
  return data_;
}

void BlockCache::MarkChanged(Block &block, size_t from, size_t to) {
  block.dirtyFrom = block.dirty ? std::min(block.dirtyFrom, from) : from;
  block.dirtyTo = block.dirty ? std::max(block.dirtyTo, to) : to;
  block.dirty = true;
}

void BlockCache::Read(uint64_t offset, void *buffer, size_t count) {
  auto *out = static_cast<uint8_t *>(buffer);
  while (count > 0) {
    uint64_t number = offset / blockSize_;
    size_t within = size_t(offset % blockSize_);
    size_t n = std::min(count, blockSize_ - within);
    if (offset >= size_) {
      std::memset(out, 0, count);
      return;
    }
    Pin pin = Get(number);
    std::memcpy(out, pin.Data() + within, n);
    if (offset + n > size_) std::memset(out + (size_ - offset), 0, size_t(offset + n - size_));
    out += n;
    offset += n;
    count -= n;
  }
}

void BlockCache::Write(uint64_t offset, const void *buffer, size_t count) {
  const auto *in = static_cast<const uint8_t *>(buffer);
  while (count > 0) {
    uint64_t number = offset / blockSize_;
    size_t within = size_t(offset % blockSize_);
    size_t n = std::min(count, blockSize_ - within);
    Pin pin = Get(number);
    Block &block = *pin.block_;
    std::memcpy(pin.Data() + within, in, n);
    MarkChanged(block, within, within + n);
    block.valid = std::max(block.valid, within + n);
    size_ = std::max(size_, offset + n);
    in += n;
    offset += n;
    count -= n;
  }
}

void BlockCache::AddWriteGuard(const void *owner, std::function<void()> guard) {
  RemoveWriteGuard(owner);
  guards_.emplace_back(owner, std::move(guard));
}

void BlockCache::RemoveWriteGuard(const void *owner) {
  std::erase_if(guards_, [&](const auto &g) { return g.first == owner; });
}

void BlockCache::RunWriteGuards() {
  if (guards_.empty()) return;
  // A guard may remove itself (or another) as it runs.
  auto guards = guards_;
  for (auto &[owner, guard] : guards) guard();
}

void BlockCache::WriteThrough(uint64_t offset, const void *bytes, size_t count, bool durable) {
  if (cipher_ && offset + count > cipher_->ClearPrefix()) FailOs(EINVAL, "");
  const auto *in = static_cast<const uint8_t *>(bytes);
  for (size_t done = 0; done < count;) {
    uint64_t at = offset + done;
    size_t within = size_t(at % blockSize_), n = std::min(count - done, blockSize_ - within);
    if (Block *block = Find(at / blockSize_); block && within < block->valid)
      std::memcpy(block->data.data() + within, in + done, std::min(n, block->valid - within));
    done += n;
  }
  WriteBytes(offset, in, count);
  size_ = std::max(size_, offset + count);
  if (!durable) return;
  cacheSyncCalls.fetch_add(1, std::memory_order_relaxed);
  if (fdatasync(descriptor_) != 0) FailOs(errno, "");
}

void BlockCache::Truncate(uint64_t size) {
  RunWriteGuards();
  // In an encrypted file the unit the cut runs through is encrypted again
  // with zeros after the cut, so the file keeps whole units.
  const size_t unit = FileCipher::kUnit;
  bool partialUnit = cipher_ && size > cipher_->ClearPrefix() && size % unit;
  std::optional<Pin> cut;
  if (partialUnit) cut.emplace(Get(size / blockSize_));
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    uint64_t start = it->first * blockSize_;
    if (start >= size && it->second->pins == 0) {
      it = Forget(it);
      continue;
    }
    if (start < size && start + it->second->valid > size) {
      it->second->valid = size_t(size - start);
      std::memset(it->second->data.data() + it->second->valid, 0, blockSize_ - it->second->valid);
    }
    ++it;
  }
  uint64_t onDisk = size;
  if (partialUnit) {
    onDisk = (size + unit - 1) / unit * unit;
    Block &block = *blocks_[size / blockSize_];
    size_t from = size_t(size % blockSize_) / unit * unit;
    MarkChanged(block, from, from + unit);
  }
  if (ftruncate(descriptor_, off_t(onDisk)) != 0) FailOs(errno, "");
  size_ = size;
}

void BlockCache::WriteBytes(uint64_t offset, const uint8_t *bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = pwrite(descriptor_, bytes + done, count - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (errno == ENOSPC) Fail(kEngDiskFull);
      FailOs(errno, "");
    }
    done += size_t(n);
  }
}

void BlockCache::WriteUnits(uint64_t number, Block &block, size_t from, size_t to) {
  // Whole units, encrypted. A unit only partly changed takes its other bytes
  // from the file as it is now (another process may have changed them under
  // a lock of its own), unless the file has nothing there yet.
  const size_t unit = FileCipher::kUnit;
  uint64_t base = number * blockSize_;
  std::vector<uint8_t> plain(unit), sealed(unit), onDisk(unit);
  for (size_t at = from / unit * unit; at < to; at += unit) {
    std::memcpy(plain.data(), block.data.data() + at, unit);
    size_t changedFrom = std::max(at, from), changedTo = std::min(at + unit, to);
    if (changedFrom > at || changedTo < at + unit) {
      ssize_t n = FullPread(descriptor_, onDisk.data(), unit, base + at);
      bool hole = std::all_of(onDisk.begin(), onDisk.end(), [](uint8_t b) { return b == 0; });
      if (n == ssize_t(unit) && !hole) {
        cipher_->Decrypt((base + at) / unit, onDisk.data(), sealed.data());
        std::memcpy(plain.data(), sealed.data(), changedFrom - at);
        std::memcpy(plain.data() + (changedTo - at), sealed.data() + (changedTo - at), at + unit - changedTo);
      }
    }
    cipher_->Encrypt((base + at) / unit, plain.data(), sealed.data());
    WriteBytes(base + at, sealed.data(), unit);
  }
}

void BlockCache::WriteBack(uint64_t number, Block &block) {
  RunWriteGuards();
  size_t from = block.dirtyFrom, end = std::min(block.dirtyTo, block.valid);
  // A file's header counts what follows it, so its first page goes out
  // last and in a write of its own: a write cut short by the writer's death
  // copies whole pages from the start, and would otherwise leave the count
  // on the disk without the records it counts.
  constexpr size_t kHeaderPage = 4096;
  if (number == 0 && from < kHeaderPage && end > kHeaderPage) {
    WriteRange(number, block, kHeaderPage, end);
    WriteRange(number, block, from, kHeaderPage);
  } else {
    WriteRange(number, block, from, end);
  }
  block.dirty = false;
}

void BlockCache::WriteRange(uint64_t number, Block &block, size_t from, size_t end) {
  uint64_t base = number * blockSize_;
  if (cipher_ && base + end > cipher_->ClearPrefix()) {
    // The clear header after the encrypted records, as above.
    size_t clearEnd = base >= cipher_->ClearPrefix() ? 0 : size_t(cipher_->ClearPrefix() - base);
    WriteUnits(number, block, std::max(from, clearEnd), end);
    if (from < clearEnd) WriteBytes(base + from, block.data.data() + from, clearEnd - from);
  } else if (from < end) {
    WriteBytes(base + from, block.data.data() + from, end - from);
  }
}

void BlockCache::SetCipher(std::shared_ptr<const FileCipher> cipher) {
  if (cipher_) return;  // every opener of one file has the same key
  if (blockSize_ % FileCipher::kUnit) FailOs(EINVAL, "");
  Flush();
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    if (it->second->pins == 0) {
      it = Forget(it);
    } else {
      ++it;
    }
  }
  cipher_ = std::move(cipher);
}

void BlockCache::Flush(bool durable) {
  // From the end back: records before the header that counts them, so that
  // a reader of another process never finds a count beyond the file.
  for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
    if (it->second->dirty) WriteBack(it->first, *it->second);
  if (!durable) return;
  cacheSyncCalls.fetch_add(1, std::memory_order_relaxed);
  if (fdatasync(descriptor_) != 0) FailOs(errno, "");
}

uint64_t BlockCache::SyncCalls() { return cacheSyncCalls.load(std::memory_order_relaxed); }

void BlockCache::Discard() {
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    if (it->second->pins == 0) {
      it = Forget(it);
    } else {
      it->second->dirty = false;
      ++it;
    }
  }
  DropClean();
}

void BlockCache::DropClean() {
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    if (!it->second->dirty && it->second->pins == 0) {
      it = Forget(it);
    } else {
      ++it;
    }
  }
  struct stat st{};
  if (fstat(descriptor_, &st) != 0) FailOs(errno, "");
  uint64_t onDisk = uint64_t(st.st_size);
  uint64_t pending = 0;  // our own writes beyond the end not yet written
  for (auto &[number, block] : blocks_)
    if (block->dirty) pending = std::max<uint64_t>(pending, number * blockSize_ + block->valid);
  size_ = std::max(onDisk, pending);
  lastMiss_ = UINT64_MAX;
  window_ = 1;
}

void BlockCache::Reread(uint64_t offset, size_t count) {
  for (uint64_t number = offset / blockSize_; number * blockSize_ < offset + count; ++number) {
    Block *block = Find(number);
    if (!block) continue;  // the next Get reads the file anyway
    const uint64_t start = number * blockSize_;
    const size_t from = size_t(std::max(offset, start) - start);
    const size_t to = size_t(std::min<uint64_t>(offset + count, start + blockSize_) - start);
    bool fresh = !cipher_ && to <= block->valid;
    auto load = [&](size_t a, size_t b) {
      if (!fresh || a >= b) return;
      ++readCalls_;
      ssize_t n = FullPread(descriptor_, block->data.data() + a, b - a, start + a);
      if (n < 0) FailOs(errno, "");
      fresh = size_t(n) == b - a;
    };
    if (block->dirty) {
      load(from, std::min(to, block->dirtyFrom));
      load(std::max(from, block->dirtyTo), to);
    } else {
      load(from, to);
    }
    if (!fresh && block->pins == 0 && !block->dirty) Forget(blocks_.find(number));
  }
}

void BlockCache::EvictOverBudget(size_t incoming) {
  // Two turns of the ring: the first clears reference bits, the second finds them clear.
  for (size_t step = 0, steps = 2 * cachedBlocks + 1; step < steps && hand && cachedBytes + incoming > budget;
       ++step) {
    Block &block = *hand;
    hand = block.next;
    if (block.pins > 0) continue;
    if (block.referenced) {
      block.referenced = false;
      continue;
    }
    BlockCache &owner = *block.owner;
    if (block.dirty) {
      // A header block goes out after the file's other changes, as a flush
      // writes them, so that no reader finds a count beyond the records.
      if (block.number == 0)
        owner.Flush();
      else
        owner.WriteBack(block.number, block);
    }
    owner.Forget(owner.blocks_.find(block.number));
  }
}
