// Reading and writing .PX files (see px_primary_index.h). An index record
// is the key followed by three big-endian shorts with the sign bit flipped:
// the block number, the record count below it, and a zero.
#include "platform/engine/src/paradox/px_primary_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/engine/src/block_cache.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/fault_points.h"
#include "platform/engine/src/file_registry.h"

namespace {

// Converts between a tree of first keys on disk and a flat list of leaf entries in memory. Reading
// checks the header against the table's key fields, then walks down from the root block,
// decrypting and bounding each block before its records are used. Writing works the other way: it
// packs the leaves into blocks, packs one entry per block into the level above, and repeats until
// a single root is left. The new file then replaces the old one by a rename. Both directions take
// a block's cipher tweak from the final path and the block number, so these must agree.
[[noreturn]] void PxPrimaryIndexDamaged(const std::string &path, const std::string &why) {
  FailWith(kEngIndexDamaged, kContextIndex, path, "The primary index " + path + " is damaged: " + why + ".");
}

// Bytes 80 05 give 5 and 81 00 gives 256. The flipped sign bit makes plain byte comparison follow
// signed order.
uint16_t GetShort(const uint8_t *p) { return uint16_t((p[0] ^ 0x80) << 8 | p[1]); }
void PutShort(uint8_t *p, uint16_t v) { p[0] = uint8_t((v >> 8) ^ 0x80), p[1] = uint8_t(v); }
// The links and size at the start of a block are little-endian, unlike the shorts inside its
// records.
void PxPrimaryIndexPut16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }

// The record size stays zero here, so LayOutFields must run before the result is used for block
// arithmetic. The table must have at least keyFields fields.
PxHeader IndexHeaderFor(const PxHeader &table) {
  PxHeader h;
  h.fileType = table.TreeType();
  h.blockSizeCode = table.blockSizeCode;
  h.version = table.version;
  h.sortOrder = table.sortOrder;
  h.tableName = table.tableName;
  h.fields.assign(table.fields.begin(), table.fields.begin() + table.keyFields);
  h.encryption = table.encryption;
  return h;
}

}  // namespace

std::vector<PxIndexEntry> ReadPrimaryIndex(const std::string &path, const PxHeader &table, const PxCipher *cipher) {
  std::shared_ptr<SharedFile> file = FileRegistry::Open(path, false);
  BlockCache &cache = file->Cache();
  uint64_t size = cache.Size();
  // The header size is a 16-bit value, so 64 KB covers the longest header; a shorter file is read
  // whole.
  std::vector<uint8_t> head(std::min<uint64_t>(size, 0x10000));
  cache.Read(0, head.data(), head.size());
  PxHeader h;
  try {
    h = ParsePxHeader(head.data(), head.size(), size);
  } catch (const EngineError &e) {
    PxPrimaryIndexDamaged(path, e.detail);
  }
  uint16_t keyLength = table.KeyLength();
  // A 4-byte key must give 10-byte records. The equal field count also lets the loop below index
  // both field lists together.
  if (h.fileType != table.TreeType() || h.fields.size() != table.keyFields || h.recordSize != keyLength + 6)
    PxPrimaryIndexDamaged(path, "its key is not the table's");
  for (size_t i = 0; i < h.fields.size(); ++i)
    if (h.fields[i].type != table.fields[i].type || h.fields[i].length != table.fields[i].length)
      PxPrimaryIndexDamaged(path, "its key is not the table's");
  std::vector<PxIndexEntry> leaves;
  // An index without blocks has no root to visit and yields no entries.
  if (!h.fileBlocks) return leaves;
  // A block reached twice counts as damage, so a pointer cycle cannot keep the walk going.
  std::set<uint16_t> seen;
  std::vector<uint8_t> block(h.BlockSize());
  // Depth-first from the root; level 1 entries name data blocks.
  std::vector<std::pair<uint16_t, int>> pending{{h.indexRoot, h.indexLevels}};
  while (!pending.empty()) {
    auto [number, level] = pending.back();
    pending.pop_back();
    if (!number || number > h.fileBlocks || !seen.insert(number).second) PxPrimaryIndexDamaged(path, "a block pointer");
    cache.Read(h.BlockOffset(number), block.data(), block.size());
    if (cipher) cipher->Decrypt(PxTweak(path, number), block.data(), block.size());
    // This is the offset of the last record, not a byte count: with 10-byte records, 20 means
    // three records and 0 means one. Read as signed, so a negative value is caught below.
    int16_t last = int16_t(block[4] | block[5] << 8);
    // The last record must end inside the block, since the loop below reads records without
    // further checks.
    if (last < 0 || last % h.recordSize || size_t(last) + h.recordSize + 6 > block.size()) PxPrimaryIndexDamaged(path, "a block's size");
    int records = last / h.recordSize + 1;
    std::vector<std::pair<uint16_t, int>> children;
    for (int r = 0; r < records; ++r) {
      const uint8_t *rec = block.data() + 6 + r * h.recordSize;
      PxIndexEntry e;
      e.key.assign(rec, rec + keyLength);
      e.block = GetShort(rec + keyLength);
      e.count = GetShort(rec + keyLength + 2);
      if (level == 1) {
        if (!e.block || e.block > table.fileBlocks) PxPrimaryIndexDamaged(path, "a data block beyond the table");
        leaves.push_back(std::move(e));
      } else {
        children.emplace_back(e.block, level - 1);
      }
    }
    // Pushed in reverse because the stack pops from its end: children 1, 2, 3 go in as 3, 2, 1, so
    // block 1 is visited next and the leaves come out in key order.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return leaves;
}

void WritePrimaryIndex(const std::string &path, const PxHeader &table, const std::vector<PxIndexEntry> &leaves,
                       const PxCipher *cipher, bool durable) {
  PxHeader h = IndexHeaderFor(table);
  // Sets the record size that RecordsPerBlock divides by.
  LayOutFields(h);
  uint16_t keyLength = table.KeyLength();
  size_t perBlock = h.RecordsPerBlock();
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<PxIndexEntry> level = leaves;
  int levels = 0;
  // With 100 entries per block, 250 leaves fill blocks 1 to 3, and block 4 holds their three
  // entries as the root, giving two levels.
  while (!level.empty()) {
    ++levels;
    std::vector<PxIndexEntry> above;
    for (size_t first = 0; first < level.size(); first += perBlock) {
      size_t n = std::min(perBlock, level.size() - first);
      std::vector<uint8_t> block(h.BlockSize());
      uint16_t number = uint16_t(blocks.size() + 1);
      // Links join neighbours within one level; zero marks either end of it.
      if (first + n < level.size()) PxPrimaryIndexPut16(block.data(), uint16_t(number + 1));
      if (first) PxPrimaryIndexPut16(block.data() + 2, uint16_t(number - 1));
      PxPrimaryIndexPut16(block.data() + 4, uint16_t((n - 1) * h.recordSize));
      uint32_t total = 0;
      for (size_t i = 0; i < n; ++i) {
        const PxIndexEntry &e = level[first + i];
        uint8_t *rec = block.data() + 6 + i * h.recordSize;
        std::memcpy(rec, e.key.data(), keyLength);
        PutShort(rec + keyLength, e.block);
        PutShort(rec + keyLength + 2, e.count);
        PutShort(rec + keyLength + 4, 0);
        total += e.count;
      }
      // The tweak must come from the final path: the temporary name has another extension, and
      // readers could not decrypt the blocks after the rename.
      if (cipher) cipher->Encrypt(PxTweak(path, number), block.data(), block.size());
      blocks.push_back(std::move(block));
      if (blocks.size() > 0xFFFF) Fail(kEngDiskFull, "The primary index is full.");
      // Counts are summed in 32 bits and capped at the largest signed short, so three entries of
      // 20000 are stored as 32767, not 60000.
      above.push_back({level[first].key, number, uint16_t(std::min<uint32_t>(total, 0x7FFF))});
    }
    if (above.size() == 1) break;
    level = std::move(above);
  }
  h.recordCount = uint32_t(leaves.size());
  h.fileBlocks = h.usedBlocks = h.lastBlock = uint16_t(blocks.size());
  h.firstBlock = blocks.empty() ? 0 : 1;
  // The root is built last, so it is the highest block; an empty index stores 0.
  h.indexRoot = uint16_t(blocks.size());
  h.indexLevels = uint8_t(blocks.empty() ? 0 : levels);
  std::vector<uint8_t> bytes = EncodePxHeader(h);
  for (const auto &b : blocks) bytes.insert(bytes.end(), b.begin(), b.end());
  // Kept in the same directory so that the rename stays within one file system and replaces the
  // old index in one step.
  std::string temporary = path + ".new";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) FailOs(errno, temporary);
  bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  if (written && durable) {
    FaultPoint("index sync");
    written = ::fdatasync(fd) == 0;
  }
  // Saved before close, which may overwrite errno.
  int error = errno;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    FailOs(written ? errno : error, path);
  }
}
