// The block cache of one file: fixed-size blocks read with pread and kept
// until evicted, pinned while an operation uses them, written back when
// flushed or evicted. A cursor moving forward block by block widens the
// read window (one pread for several blocks) up to kMaxReadAhead bytes.
// Every cache of the process shares one byte budget and one CLOCK over all
// their blocks, so a file read often keeps its blocks while another streams
// through; a miss over the budget may evict (and write back) another file's
// block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Encrypts a file beyond its clear prefix in fixed units (protected tables):
// the cache holds plaintext and meets the file only through the cipher.
class FileCipher {
 public:
  static constexpr size_t kUnit = 512;
  virtual ~FileCipher() = default;
  virtual uint64_t ClearPrefix() const = 0;  // a multiple of kUnit
  virtual void Encrypt(uint64_t unit, const uint8_t *in, uint8_t *out) const = 0;
  virtual void Decrypt(uint64_t unit, const uint8_t *in, uint8_t *out) const = 0;
};

class BlockCache {
 public:
  static constexpr size_t kDefaultBlockSize = 64 * 1024;
  static constexpr size_t kMaxReadAhead = 1024 * 1024;

  BlockCache(int descriptor, size_t blockSize = kDefaultBlockSize);
  ~BlockCache();
  BlockCache(const BlockCache &) = delete;
  BlockCache &operator=(const BlockCache &) = delete;

  struct Block {
    std::vector<uint8_t> data;
    size_t valid = 0;        // bytes that belong to the file
    bool dirty = false;
    // The bytes changed since the last write-back: only they go to the file,
    // so a writer never puts back its stale copy of bytes another process
    // changed in the same block under a lock of its own (another record).
    size_t dirtyFrom = 0, dirtyTo = 0;
    int pins = 0;
    bool referenced = true;  // the CLOCK bit
    // Place on the process's CLOCK, a ring through every cache's blocks.
    BlockCache *owner = nullptr;
    uint64_t number = 0;
    Block *previous = nullptr, *next = nullptr;
  };

  // A block held in the cache while the pin lives. Inline, as Get's hit
  // path is: every page of a descent passes through both.
  class Pin {
   public:
    explicit Pin(Block &block) : block_(&block) {
      ++block_->pins;
      block_->referenced = true;
    }
    ~Pin() {
      if (block_) --block_->pins;
    }
    Pin(Pin &&other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    Pin(const Pin &) = delete;
    Pin &operator=(const Pin &) = delete;
    uint8_t *Data() const { return block_->data.data(); }
    size_t Valid() const { return block_->valid; }

   private:
    friend class BlockCache;
    Block *block_;
  };

  Pin Get(uint64_t number) {
    Block *found = Find(number);
    return Pin(found ? *found : Miss(number));
  }

  // Bytes to read in place: those of a cached block when they lie in one
  // and within the file (the view pins it), else a copy as Read makes it.
  class View {
   public:
    const uint8_t *Data() const { return data_; }

   private:
    friend class BlockCache;
    std::optional<Pin> pin_;
    std::vector<uint8_t> copy_;
    const uint8_t *data_ = nullptr;
  };
  View Look(uint64_t offset, size_t count);

  // Bytes to change where they lie: a range within one cached block and
  // within the file (the edit pins it). Data() is null when the range
  // crosses a block or the file's end; the caller then writes a copy.
  class Edit {
   public:
    const uint8_t *Data() const { return data_; }
    // The bytes to change; the range counts as changed from now on.
    uint8_t *Change();

   private:
    friend class BlockCache;
    std::optional<Pin> pin_;
    Block *block_ = nullptr;
    uint8_t *data_ = nullptr;
    size_t within_ = 0, count_ = 0;
  };
  Edit Borrow(uint64_t offset, size_t count);
  // The count bytes a view holds in place, now to change; the edit takes
  // the view's pin. Data() is null when the view holds a copy.
  Edit Borrow(View &&view, size_t count);

  // Bytes beyond the end of the file read as zeros; writes extend the file.
  void Read(uint64_t offset, void *buffer, size_t count);
  void Write(uint64_t offset, const void *buffer, size_t count);
  // Cuts the file (and what is cached of it) to size bytes.
  void Truncate(uint64_t size);
  // Writes every dirty block back (then fdatasync when durable).
  void Flush(bool durable = false);
  // Forgets every clean block that is not pinned and re-reads the file's
  // size: another process may have changed both.
  void DropClean();
  // Forgets every block, written back or not, and re-reads the file's size:
  // the file's own bytes hold again (a rewrite given up).
  void Discard();
  // Reads the bytes of a range again from the file into the blocks that
  // cache them (a lock was just taken on them), without dropping the rest
  // of those blocks. Bytes we changed and have not written yet stay ours;
  // a block that cannot take the fresh bytes in place (encrypted, or
  // ending before the range) is forgotten when nothing holds it.
  void Reread(uint64_t offset, size_t count);

  // From now on the file is read and written through the cipher; what was
  // cached before is written out and forgotten. An encrypted file always
  // holds whole units, so its size is rounded up to a unit.
  void SetCipher(std::shared_ptr<const FileCipher> cipher);
  const FileCipher *Cipher() const { return cipher_.get(); }

  // Run before any changed byte of the file is written or the file is cut,
  // so that what must be durable first (a transaction's before-images) is;
  // one per owner, a guard that fails stops the write.
  void AddWriteGuard(const void *owner, std::function<void()> guard);
  void RemoveWriteGuard(const void *owner);
  // Writes bytes of the file's clear prefix straight to the file (and into
  // the cached block that holds them, changed or not), past every guard,
  // then fdatasync when durable: a writer's mark, set before its changes
  // reach the file and cleared after.
  void WriteThrough(uint64_t offset, const void *bytes, size_t count, bool durable);

  uint64_t Size() const { return size_; }
  size_t BlockSize() const { return blockSize_; }
  // How many preads the cache has issued (for tests and benchmarks).
  uint64_t ReadCalls() const { return readCalls_; }

  // The process-wide budget in bytes (64 MB unless set).
  static void SetBudget(size_t bytes);
  // How many times the caches of the process made a file durable
  // (fdatasync), so that tests see the sync policy followed.
  static uint64_t SyncCalls();

 private:
  using Blocks = std::map<uint64_t, std::unique_ptr<Block>>;

  // Reads the block (and, while access is sequential, those after it).
  Block &Miss(uint64_t number);
  void Load(uint64_t first, size_t count);
  // Widens the block's changed range over [from, to).
  static void MarkChanged(Block &block, size_t from, size_t to);
  void WriteBack(uint64_t number, Block &block);
  void WriteBytes(uint64_t offset, const uint8_t *bytes, size_t count);
  void WriteUnits(uint64_t number, Block &block, size_t from, size_t to);
  void WriteRange(uint64_t number, Block &block, size_t from, size_t end);
  // Frees room for `incoming` bytes from the blocks of every cache.
  static void EvictOverBudget(size_t incoming);
  // The cached block of that number, or null.
  Block *Find(uint64_t number) const {
    if (number < direct_.size()) return direct_[number];
    auto found = blocks_.find(number);
    return found == blocks_.end() ? nullptr : found->second.get();
  }
  void Keep(uint64_t number, std::unique_ptr<Block> block);
  Blocks::iterator Forget(Blocks::iterator it);

  int descriptor_;
  size_t blockSize_;
  uint64_t size_ = 0;
  Blocks blocks_;
  // The same blocks found by number without a search: the file's numbers
  // (and a few past its end, where appends go) index it; null where no
  // block is cached. Numbers beyond it are only in blocks_.
  std::vector<Block *> direct_;
  uint64_t lastMiss_ = UINT64_MAX;
  size_t window_ = 1;  // blocks per read
  uint64_t readCalls_ = 0;
  std::shared_ptr<const FileCipher> cipher_;
  std::vector<std::pair<const void *, std::function<void()>>> guards_;
  void RunWriteGuards();
};
