// Memo files (.dbt) of both styles. III: 512-byte blocks, a value is its
// bytes ended by 0x1A 0x1A, space is never reused. IV: the block size is
// in the header; a value starts with FF FF 08 00 and a 32-bit length that
// counts those 8 bytes, and ends with a 0x1F mark; freed runs of blocks
// form a chain (each run's first block: FE FF 08 00, its length in
// blocks, the next run) that new values reuse first fit. Every block
// number and length read from the file is checked against its real size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SharedFile;

enum class MemoStyle { III, IV };

class MemoFile {
 public:
  static constexpr uint32_t kHeaderBlock = 512;

  MemoFile(std::shared_ptr<SharedFile> file, MemoStyle style);
  // A new, empty memo file (the table's base name goes into a IV header).
  static std::vector<uint8_t> NewHeader(MemoStyle style, uint16_t blockSize, const std::string &tableName);

  MemoStyle Style() const { return style_; }
  uint32_t BlockSize() const { return blockSize_; }
  SharedFile &File() { return *file_; }

  // The value at a block (0 reads as empty). A pointer outside the file or
  // a block that holds no value gives kEngNotATableOfDriver.
  std::vector<uint8_t> Read(uint32_t block) const;
  // What a writer knows of the value at oldBlock because it stored it
  // itself: its size, and how many leading bytes the new value shares with
  // it (those are not written again).
  struct Known {
    size_t size = 0;
    size_t same = 0;
  };
  // Stores a value replacing the one at oldBlock (0: none) and returns its
  // block (0 for an empty value). A value that fits the old blocks, or the
  // file's last value, is rewritten in place; otherwise it moves and IV
  // frees the old blocks.
  uint32_t Write(uint32_t oldBlock, const std::vector<uint8_t> &value, const Known *known = nullptr);
  // Gives a value's blocks back (IV; III never reuses space).
  void Free(uint32_t block);
  // Drops every value: the file is its header again (ZAP, PACK).
  void Reset();

  // The chain of free runs (IV): {first block, blocks} in chain order.
  std::vector<std::pair<uint32_t, uint32_t>> FreeRuns() const;
  // The next block appended at the end.
  uint32_t EndBlock() const;
  // Where the header says the next value goes (bytes past it belong to no value).
  uint32_t NextBlock() const;
  // The block after the value at a block (kEngNotATableOfDriver when no
  // value is there).
  uint32_t ValueEnd(uint32_t block) const { return block + BlocksOf(block); }
  // A repair: the file ends at that block, the header saying so; nothing
  // when a free run lies past it.
  void EndAt(uint32_t block);

 private:
  uint32_t BlocksFor(size_t valueSize) const;
  uint32_t BlocksOf(uint32_t block) const;  // the blocks the value there occupies
  uint32_t Allocate(uint32_t blocks);
  void FreeRun(uint32_t block, uint32_t count);
  uint32_t Header32(size_t at) const;
  void SetHeader32(size_t at, uint32_t value);
  void CheckBlock(uint32_t block) const;

  std::shared_ptr<SharedFile> file_;
  MemoStyle style_;
  uint32_t blockSize_ = 512;
};
