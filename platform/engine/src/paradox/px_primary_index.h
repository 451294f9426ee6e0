// The primary index of a keyed Paradox table (.PX): one entry per data
// block (the block's first key, its number and its record count), in
// blocks of the table's size, with levels above it holding one entry per
// index block down to a single root. Reading walks the tree from the root
// with every block number, count and depth bounded; writing lays the whole
// tree out from the table's blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/src/paradox/px_header.h"
#include "platform/engine/src/paradox/px_protection.h"

class LanguageDriver;

struct PxIndexEntry {
  std::vector<uint8_t> key;  // the key fields' bytes
  uint16_t block = 0;        // data block (leaf level) or index block
  uint16_t count = 0;        // records below this entry
};

// The leaf entries of the .PX at linuxPath, in key order, for a table with
// header table; kEngIndexDamaged (context: the file) when it contradicts
// itself or does not fit the table.
// A protected table's tree has its blocks encrypted with the table's cipher.
std::vector<PxIndexEntry> ReadPrimaryIndex(const std::string &linuxPath, const PxHeader &table,
                                           const PxCipher *cipher = nullptr);
// Writes the .PX for the table's data blocks (leaf entries in key order)
// through a new file renamed over the old; durable, the new file reaches the
// disk before the rename, so a crash leaves the old index or the new one.
void WritePrimaryIndex(const std::string &linuxPath, const PxHeader &table, const std::vector<PxIndexEntry> &leaves,
                       const PxCipher *cipher = nullptr, bool durable = false);
