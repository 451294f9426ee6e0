// The memory-block registry: reference-counted blocks that hold the text of
// every owned string, the compiled code blocks made at run time and the
// pointer pairs of script values. A value cell adds or drops a reference
// whenever it is copied or released; the block is freed with its last one.
// Callers hold the data address; the header in front of it holds the count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Block kinds.
constexpr int32_t kBlockCode = 1;       // a code block made at run time
constexpr int32_t kBlockText = 3;       // a string's text
constexpr int32_t kBlockEmptyText = 4;  // the shared one-byte empty text

// Places that keep a block in a 32-bit word, or tell a block from a name id
// by its size (a code reference above 0xFFFF is a block, below it a function
// name id), keep the block's handle instead of its address. Handles start
// above every name id.
constexpr uint32_t kFirstBlockHandle = 0x10000;

class IMemoryBlock {
 public:
  // A new block of `length` bytes copied from `source`; returns the data.
  virtual void *AllocCopy(const void *source, size_t length, int32_t kind) = 0;
  // A new block of `length` bytes, contents undefined; returns the data.
  virtual void *Alloc(size_t length, int32_t kind) = 0;
  // Drops a reference; at zero the block is freed.
  virtual void Release(void *data) = 0;
  // Adds a reference; returns the block's header.
  virtual void *AddRef(void *data) = 0;
  virtual int32_t RefCount(const void *data) = 0;
  // The block's handle, and the data of a handle (null when no live block
  // has it).
  virtual uint32_t HandleOf(const void *data) = 0;
  virtual void *DataOf(uint32_t handle) = 0;

 protected:
  ~IMemoryBlock() = default;
};

class CMemoryBlock : public IMemoryBlock {
 public:
  CMemoryBlock() = default;
  // Frees every block still listed.
  ~CMemoryBlock();
  CMemoryBlock(const CMemoryBlock &) = delete;
  CMemoryBlock &operator=(const CMemoryBlock &) = delete;

  void *AllocCopy(const void *source, size_t length, int32_t kind) override;
  void *Alloc(size_t length, int32_t kind) override;
  void Release(void *data) override;
  void *AddRef(void *data) override;
  int32_t RefCount(const void *data) override;
  uint32_t HandleOf(const void *data) override;
  void *DataOf(uint32_t handle) override;

  // The number of live blocks.
  size_t LiveBlocks() const { return m_slots.size() - m_freeSlots.size(); }
  static int32_t KindOf(const void *data);

 private:
  // In front of every block's data.
  struct Header {
    int32_t count;  // 1 when made
    int32_t kind;
    Header *self;   // cleared when the block is freed
    uint32_t slot;  // the block's place in the registry
  };
  static Header *HeaderOf(const void *data);

  // The registry's list: one slot per block, a freed slot reused first.
  std::vector<Header *> m_slots;
  std::vector<uint32_t> m_freeSlots;
};

// The program-wide registry, made on first use.
CMemoryBlock *GetMemoryBlockRegistry();
