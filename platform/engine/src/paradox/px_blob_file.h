// A Paradox BLOB file (.MB): a 4 KB header block, then blocks of 4 KB
// chunks, each either one value of its own (type 2), up to 64 small values
// in 16-byte pieces (type 3, suballocated), or free (type 4). Every block
// and reference read is checked against the file's size and the block's
// own header; a value is never rewritten in place: a changed value is
// written anew and the old one freed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/src/paradox/px_values.h"

class SharedFile;

class PxBlobFile {
 public:
  static constexpr uint32_t kChunk = 4096;
  // Values below this size share suballocated blocks.
  static constexpr uint32_t kSmallLimit = 2048;

  explicit PxBlobFile(std::shared_ptr<SharedFile> file);
  // Writes an empty BLOB file (the header block alone).
  static void Create(const std::string &linuxPath, bool overwrite);

  // The value a reference points at; kEngNotATableOfDriver when the
  // reference or the block it names is damaged.
  std::vector<uint8_t> Read(const PxBlobRef &ref);
  // Stores a value (not in place of another) and returns its reference.
  PxBlobRef Write(const uint8_t *data, uint32_t length);
  // Releases the space of a stored value (nothing for leader-only values).
  void Free(const PxBlobRef &ref);
  void Flush(bool durable);

 private:
  uint16_t NextModification();
  uint64_t AppendChunks(uint32_t chunks);
  std::shared_ptr<SharedFile> file_;
};
