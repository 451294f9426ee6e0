// Block cache: reads widen while access is sequential, writes stay in memory
// until a flush, an eviction or (in shared use) the release of a lock makes
// them go out. Eviction walks the blocks in file order with a CLOCK bit and
// skips pinned blocks; a dirty victim is written before it goes.
#include "platform/engine/src/block_cache.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/engine/src/engine_error.h"

namespace {

size_t budget = 64u * 1024 * 1024;
size_t cachedBytes = 0;  // every cache of the process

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

}  // namespace

void BlockCache::SetBudget(size_t bytes) { budget = bytes; }

BlockCache::BlockCache(int descriptor, size_t blockSize) : descriptor_(descriptor), blockSize_(blockSize) {
  struct stat st{};
  if (fstat(descriptor, &st) != 0) FailOs(errno, "");
  size_ = uint64_t(st.st_size);
}

BlockCache::~BlockCache() {
  for (auto &[number, block] : blocks_) cachedBytes -= block->data.size();
}

BlockCache::Pin::Pin(BlockCache &cache, uint64_t number, Block &block) : cache_(&cache), number_(number), block_(&block) {
  ++block_->pins;
  block_->referenced = true;
}

BlockCache::Pin::~Pin() {
  if (block_) --block_->pins;
}

BlockCache::Pin::Pin(Pin &&other) noexcept : cache_(other.cache_), number_(other.number_), block_(other.block_) {
  other.block_ = nullptr;
}

void BlockCache::Load(uint64_t first, size_t count) {
  // One read for the window, straight into the blocks' own bytes.
  std::vector<std::unique_ptr<Block>> loaded(count);
  std::vector<iovec> parts(count);
  for (size_t i = 0; i < count; ++i) {
    loaded[i] = std::make_unique<Block>();
    loaded[i]->data.resize(blockSize_);
    parts[i] = {loaded[i]->data.data(), blockSize_};
  }
  ++readCalls_;
  if (FullPreadv(descriptor_, parts, first * blockSize_) < 0) FailOs(errno, "");
  for (size_t i = 0; i < count; ++i) {
    uint64_t start = (first + i) * blockSize_;
    loaded[i]->valid = size_ > start ? size_t(std::min<uint64_t>(blockSize_, size_ - start)) : 0;
    cachedBytes += blockSize_;
    Keep(first + i, std::move(loaded[i]));
  }
}

BlockCache::Block *BlockCache::Find(uint64_t number) const {
  if (number < direct_.size()) return direct_[number];
  auto found = blocks_.find(number);
  return found == blocks_.end() ? nullptr : found->second.get();
}

void BlockCache::Keep(uint64_t number, std::unique_ptr<Block> block) {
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
  return blocks_.erase(it);
}

BlockCache::Pin BlockCache::Get(uint64_t number) {
  Block *found = Find(number);
  if (!found) {
    // Sequential misses double the window; anything else starts again at one block.
    window_ = number == lastMiss_ + 1 ? std::min(window_ * 2, kMaxReadAhead / blockSize_) : 1;
    size_t count = 1;
    while (count < window_ && !Find(number + count) && (number + count) * blockSize_ < size_) ++count;
    lastMiss_ = number + count - 1;
    EvictOverBudget();
    Load(number, count);
    found = Find(number);
  }
  return Pin(*this, number, *found);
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
    block.dirtyFrom = block.dirty ? std::min(block.dirtyFrom, within) : within;
    block.dirtyTo = block.dirty ? std::max(block.dirtyTo, within + n) : within + n;
    block.dirty = true;
    block.valid = std::max(block.valid, within + n);
    size_ = std::max(size_, offset + n);
    in += n;
    offset += n;
    count -= n;
  }
}

void BlockCache::Truncate(uint64_t size) {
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
  if (ftruncate(descriptor_, off_t(size)) != 0) FailOs(errno, "");
  size_ = size;
}

void BlockCache::WriteBack(uint64_t number, Block &block) {
  size_t done = block.dirtyFrom, end = std::min(block.dirtyTo, block.valid);
  while (done < end) {
    ssize_t n = pwrite(descriptor_, block.data.data() + done, end - done, off_t(number * blockSize_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (errno == ENOSPC) Fail(kEngDiskFull);
      FailOs(errno, "");
    }
    done += size_t(n);
  }
  block.dirty = false;
}

void BlockCache::Flush(bool durable) {
  // From the end back: records before the header that counts them, so that
  // a reader of another process never finds a count beyond the file.
  for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
    if (it->second->dirty) WriteBack(it->first, *it->second);
  if (durable && fdatasync(descriptor_) != 0) FailOs(errno, "");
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

void BlockCache::EvictOverBudget() {
  // Two sweeps: the first clears reference bits, the second finds them clear.
  for (int sweep = 0; sweep < 2 * int(blocks_.size()) + 1 && cachedBytes + blockSize_ > budget && !blocks_.empty();
       ++sweep) {
    auto it = blocks_.lower_bound(clockHand_);
    if (it == blocks_.end()) it = blocks_.begin();
    clockHand_ = it->first + 1;
    Block &block = *it->second;
    if (block.pins > 0) continue;
    if (block.referenced) {
      block.referenced = false;
      continue;
    }
    if (block.dirty) WriteBack(it->first, block);
    Forget(it);
  }
}
