// The .MB file (see px_blob_file.h). Suballocated entries sit at 12 + 5 *
// index: {offset / 16, 16-byte pieces, modification (2), bytes in the last
// piece}; data begins at 0x150 and entries are handed out from 63 down.
#include "platform/engine/src/paradox/px_blob_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/engine/src/block_cache.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/file_registry.h"

namespace {

constexpr uint8_t kHeaderBlock = 0, kSingleBlock = 2, kSubBlock = 3, kFreeBlock = 4;
constexpr uint32_t kSubDataStart = 0x150;
constexpr int kSubEntries = 64;

[[noreturn]] void PxBlobDamaged(const std::string &path, const std::string &why) {
  FailWith(kEngNotATableOfDriver, kContextFile, path, "The BLOB file " + path + " is damaged: " + why + ".");
}

uint16_t PxBlobFileGet16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t PxBlobFileGet32(const uint8_t *p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
void PxBlobFilePut16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void PxBlobFilePut32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

struct SubEntry {
  uint32_t start = 0;   // bytes from the block's start
  uint32_t pieces = 0;  // 16-byte pieces
  uint16_t modification = 0;
  uint32_t length = 0;  // 0: free
};

SubEntry ParseEntry(const uint8_t *block, int index) {
  const uint8_t *e = block + 12 + 5 * index;
  SubEntry s;
  s.start = uint32_t(e[0]) * 16;
  s.pieces = e[1];
  s.modification = PxBlobFileGet16(e + 2);
  s.length = e[4] && s.pieces ? (s.pieces - 1) * 16 + e[4] : 0;
  return s;
}

}  // namespace

PxBlobFile::PxBlobFile(std::shared_ptr<SharedFile> file) : file_(std::move(file)) {
  uint8_t head[5];
  if (file_->Cache().Size() < kChunk) PxBlobDamaged(file_->Path(), "shorter than its header");
  file_->Cache().Read(0, head, sizeof head);
  if (head[0] != kHeaderBlock) PxBlobDamaged(file_->Path(), "no header block");
}

void PxBlobFile::Create(const std::string &path, bool overwrite) {
  uint8_t block[kChunk] = {};
  block[0] = kHeaderBlock;
  PxBlobFilePut16(block + 1, 1);
  PxBlobFilePut16(block + 3, 1);  // modification count
  PxBlobFilePut16(block + 0x0B, kChunk);
  PxBlobFilePut16(block + 0x0D, kChunk);
  block[0x10] = 16;
  PxBlobFilePut16(block + 0x11, kSubEntries);
  PxBlobFilePut16(block + 0x13, kSmallLimit);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | (overwrite ? 0 : O_EXCL), 0644);
  if (fd < 0) {
    if (errno == EEXIST) FailWith(kEngFamilyFileExists, kContextFile, path);
    FailOs(errno, path);
  }
  bool written = ::write(fd, block, sizeof block) == ssize_t(sizeof block);
  int error = errno;
  ::close(fd);
  if (!written) FailOs(error, path);
}

std::vector<uint8_t> PxBlobFile::Read(const PxBlobRef &ref) {
  BlockCache &cache = file_->Cache();
  uint64_t size = cache.Size();
  uint64_t at = ref.offset & 0xFFFFFF00u;
  uint8_t index = uint8_t(ref.offset);
  if (at == 0 || at % kChunk || at + 9 > size) PxBlobDamaged(file_->Path(), "a reference beyond the file");
  uint8_t head[9];
  cache.Read(at, head, sizeof head);
  // Other writers leave the file's last block short of its chunks, so the
  // bound is the value's bytes, not the block's.
  uint32_t chunks = PxBlobFileGet16(head + 1);
  if (!chunks) PxBlobDamaged(file_->Path(), "a block of no size");
  if (index == 0xFF) {
    if (head[0] != kSingleBlock) PxBlobDamaged(file_->Path(), "a reference to a block that holds no value");
    uint32_t length = PxBlobFileGet32(head + 3);
    if (length != ref.length || 9 + uint64_t(length) > uint64_t(chunks) * kChunk || at + 9 + length > size)
      PxBlobDamaged(file_->Path(), "a value's length");
    std::vector<uint8_t> value(length);
    cache.Read(at + 9, value.data(), length);
    return value;
  }
  if (head[0] != kSubBlock || index >= kSubEntries || at + kSubDataStart > size)
    PxBlobDamaged(file_->Path(), "a reference to a shared block that holds no value");
  uint8_t block[kSubDataStart];
  cache.Read(at, block, sizeof block);
  SubEntry e = ParseEntry(block, index);
  if (!e.length || e.length != ref.length || e.start < kSubDataStart || e.start + e.pieces * 16 > kChunk ||
      at + e.start + e.length > size)
    PxBlobDamaged(file_->Path(), "a shared block's entry");
  std::vector<uint8_t> value(e.length);
  cache.Read(at + e.start, value.data(), e.length);
  return value;
}

uint16_t PxBlobFile::NextModification() {
  uint8_t count[2];
  file_->Cache().Read(3, count, 2);
  uint16_t next = uint16_t(PxBlobFileGet16(count) + 1);
  PxBlobFilePut16(count, next);
  file_->Cache().Write(3, count, 2);
  return next;
}

uint64_t PxBlobFile::AppendChunks(uint32_t chunks) {
  uint64_t size = file_->Cache().Size();
  uint64_t at = (size + kChunk - 1) / kChunk * kChunk;
  if (at + uint64_t(chunks) * kChunk > 0xFFFFFF00u) Fail(kEngDiskFull, "The BLOB file is full.");
  std::vector<uint8_t> zeros(size_t(chunks) * kChunk);
  file_->Cache().Write(at, zeros.data(), zeros.size());
  return at;
}

PxBlobRef PxBlobFile::Write(const uint8_t *data, uint32_t length) {
  BlockCache &cache = file_->Cache();
  PxBlobRef ref;
  ref.length = length;
  ref.modification = NextModification();
  if (length >= kSmallLimit) {
    uint32_t chunks = uint32_t((9 + uint64_t(length) + kChunk - 1) / kChunk);
    if (chunks > 0xFFFF) Fail(kEngValueOutOfRange, "A BLOB value is larger than the file format holds.");
    uint64_t at = AppendChunks(chunks);
    uint8_t head[9];
    head[0] = kSingleBlock;
    PxBlobFilePut16(head + 1, uint16_t(chunks));
    PxBlobFilePut32(head + 3, length);
    PxBlobFilePut16(head + 7, ref.modification);
    cache.Write(at, head, sizeof head);
    cache.Write(at + 9, data, length);
    ref.offset = uint32_t(at) | 0xFF;
    return ref;
  }
  uint32_t pieces = (length + 15) / 16;
  // The last block of the file takes the value when it is a shared block
  // with a free entry and room after its last piece.
  uint64_t size = cache.Size();
  uint64_t at = size >= 2 * kChunk ? (size / kChunk - 1) * kChunk : 0;
  uint8_t block[kSubDataStart];
  int index = -1;
  uint32_t end = kSubDataStart;
  if (at) {
    cache.Read(at, block, sizeof block);
    if (block[0] == kSubBlock && PxBlobFileGet16(block + 1) == 1) {
      for (int i = kSubEntries - 1; i >= 0; --i) {
        SubEntry e = ParseEntry(block, i);
        if (e.length) end = std::max(end, e.start + e.pieces * 16);
        else if (index < 0 && block[12 + 5 * i] == 0) index = i;
      }
      if (end + pieces * 16 > kChunk) index = -1;
    } else {
      index = -1;
    }
  }
  if (index < 0) {
    at = AppendChunks(1);
    std::memset(block, 0, sizeof block);
    block[0] = kSubBlock;
    PxBlobFilePut16(block + 1, 1);
    index = kSubEntries - 1;
    end = kSubDataStart;
  }
  uint8_t *e = block + 12 + 5 * index;
  e[0] = uint8_t(end / 16);
  e[1] = uint8_t(pieces);
  PxBlobFilePut16(e + 2, ref.modification);
  e[4] = uint8_t(length - (pieces - 1) * 16);
  cache.Write(at, block, sizeof block);
  cache.Write(at + end, data, length);
  ref.offset = uint32_t(at) | uint32_t(index);
  return ref;
}

void PxBlobFile::Free(const PxBlobRef &ref) {
  if (!ref.offset) return;
  Read(ref);  // checks the reference before anything is changed
  BlockCache &cache = file_->Cache();
  uint64_t at = ref.offset & 0xFFFFFF00u;
  uint8_t index = uint8_t(ref.offset);
  uint8_t block[kSubDataStart];
  cache.Read(at, block, sizeof block);
  if (index != 0xFF) {
    std::memset(block + 12 + 5 * index, 0, 5);
    bool empty = true;
    for (int i = 0; i < kSubEntries && empty; ++i) empty = ParseEntry(block, i).length == 0;
    if (!empty) {
      cache.Write(at, block, sizeof block);
      return;
    }
  }
  block[0] = kFreeBlock;
  cache.Write(at, block, index == 0xFF ? 3 : sizeof block);
}

void PxBlobFile::Flush(bool durable) { file_->Cache().Flush(durable); }
