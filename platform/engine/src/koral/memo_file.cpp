// Reading and writing memo values. Reads never go past the file's size:
// a lying block number or length is refused instead of followed; a broken
// free chain is dropped (its blocks leak) rather than trusted.
#include "platform/engine/src/koral/memo_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/file_registry.h"

namespace {

constexpr uint8_t kValueMark[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr uint8_t kFreeMark[4] = {0xFE, 0xFF, 0x08, 0x00};
constexpr uint8_t kIIIEnd = 0x1A;
constexpr uint8_t kIVEnd = 0x1F;
constexpr size_t kValueHeader = 8;
constexpr size_t kNextBlockAt = 0, kFreeHeadAt = 24, kBlockSizeAt = 20;

uint32_t MemoFileU32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void MemoFilePut32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A III value ends at the first run of two or more end marks, the last two
// of the run being the end and any before them the value's own; a single
// mark is data, as binary values (a GIF's blocks) hold it often. The index
// where the value ends, or npos when the data seen so far does not tell:
// no run yet, or a run that reaches the end of the data before the file's.
// `from` keeps where the search goes on when more data comes.
size_t IIIValueEnd(const std::vector<uint8_t> &data, size_t &from, bool fileEnd) {
  for (size_t i = std::max<size_t>(from, 1); i < data.size(); ++i) {
    if (data[i] != kIIIEnd || data[i - 1] != kIIIEnd) continue;
    size_t run = i + 1;
    while (run < data.size() && data[run] == kIIIEnd) ++run;
    if (run < data.size() || fileEnd) return run - 2;
    from = i - 1;
    return std::string::npos;
  }
  from = data.size();
  return std::string::npos;
}

// Whether a value would read back cut short from a III file: a run of two
// marks inside it, followed by more of the value. The bytes before `from`
// are known to hold no such run.
bool CutByIIIEnd(const std::vector<uint8_t> &value, size_t from) {
  from = from ? from - 1 : 0;  // a run ending just before it may go on
  return IIIValueEnd(value, from, false) != std::string::npos;
}

// The file as its user knows it: its own name, in the system's capitals.
std::string MemoFileName(const SharedFile &file) {
  std::string name = file.Path().substr(file.Path().find_last_of('/') + 1);
  for (char &c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The reason names the file, which the context names too: the message of
// the damaged table says which file is damaged and how.
[[noreturn]] void MemoFileBad(const SharedFile &file, const std::string &why) {
  FailWith(kEngNotATableOfDriver, kContextFile, MemoFileName(file), why);
}

}  // namespace

MemoFile::MemoFile(std::shared_ptr<SharedFile> file, MemoStyle style) : file_(std::move(file)), style_(style) {
  if (file_->Cache().Size() < kHeaderBlock) MemoFileBad(*file_, "the header of " + MemoFileName(*file_) + " is incomplete");
  if (style_ == MemoStyle::IV) {
    uint8_t b[2];
    file_->Cache().Read(kBlockSizeAt, b, 2);
    blockSize_ = uint32_t(b[0] | b[1] << 8);
    if (blockSize_ == 0) blockSize_ = 512;  // writers that leave it out mean the default
    if (blockSize_ < 64 || blockSize_ % 64) MemoFileBad(*file_, "the block size of " + MemoFileName(*file_) + " is not a multiple of 64");
  }
}

std::vector<uint8_t> MemoFile::NewHeader(MemoStyle style, uint16_t blockSize, const std::string &tableName) {
  uint32_t size = style == MemoStyle::III ? 512 : blockSize;
  std::vector<uint8_t> header(std::max<uint32_t>(size, kHeaderBlock), 0);
  // The first value goes in the first block after the header.
  MemoFilePut32(&header[kNextBlockAt], uint32_t((header.size() + size - 1) / size));
  if (style == MemoStyle::III) {
    header[16] = 0x03;
  } else {
    std::memcpy(&header[8], tableName.data(), std::min<size_t>(8, tableName.size()));
    header[kBlockSizeAt] = uint8_t(blockSize), header[kBlockSizeAt + 1] = uint8_t(blockSize >> 8);
  }
  return header;
}

void MemoFile::Reset() {
  uint32_t first = (kHeaderBlock + blockSize_ - 1) / blockSize_;
  file_->Cache().Truncate(uint64_t(first) * blockSize_);
  SetHeader32(kNextBlockAt, first);
  if (style_ == MemoStyle::IV) SetHeader32(kFreeHeadAt, 0);
}

uint32_t MemoFile::Header32(size_t at) const {
  uint8_t b[4];
  file_->Cache().Read(at, b, 4);
  return MemoFileU32(b);
}

void MemoFile::SetHeader32(size_t at, uint32_t value) {
  uint8_t b[4];
  MemoFilePut32(b, value);
  file_->Cache().Write(at, b, 4);
}

uint32_t MemoFile::NextBlock() const { return Header32(kNextBlockAt); }

void MemoFile::EndAt(uint32_t block) {
  for (const auto &[first, count] : FreeRuns())
    if (first + count > block) return;
  SetHeader32(kNextBlockAt, block);
  if (file_->Cache().Size() > uint64_t(block) * blockSize_) file_->Cache().Truncate(uint64_t(block) * blockSize_);
}

uint32_t MemoFile::EndBlock() const {
  uint64_t size = file_->Cache().Size();
  uint32_t byBytes = uint32_t((size + blockSize_ - 1) / blockSize_);
  uint32_t next = Header32(kNextBlockAt);
  return std::max(next, byBytes);
}

void MemoFile::CheckBlock(uint32_t block) const {
  uint64_t first = uint64_t(kHeaderBlock + blockSize_ - 1) / blockSize_;
  if (block < first || uint64_t(block) * blockSize_ >= file_->Cache().Size())
    MemoFileBad(*file_, "memo block " + std::to_string(block) + " lies outside " + MemoFileName(*file_));
}

std::vector<uint8_t> MemoFile::Read(uint32_t block) const {
  if (block == 0) return {};
  CheckBlock(block);
  BlockCache &cache = file_->Cache();
  uint64_t at = uint64_t(block) * blockSize_;
  uint64_t size = cache.Size();
  if (style_ == MemoStyle::IV) {
    uint8_t head[kValueHeader];
    if (at + kValueHeader > size) MemoFileBad(*file_, "the value at block " + std::to_string(block) + " of " + MemoFileName(*file_) + " is cut off");
    cache.Read(at, head, kValueHeader);
    if (std::memcmp(head, kValueMark, 4) != 0) MemoFileBad(*file_, "block " + std::to_string(block) + " of " + MemoFileName(*file_) + " holds no value");
    uint32_t length = MemoFileU32(head + 4);
    if (length < kValueHeader || at + length > size) MemoFileBad(*file_, "the value at block " + std::to_string(block) + " of " + MemoFileName(*file_) + " runs past its end");
    std::vector<uint8_t> value(length - kValueHeader);
    cache.Read(at + kValueHeader, value.data(), value.size());
    return value;
  }
  // III: up to the first run of end marks, never past the file's end.
  std::vector<uint8_t> value;
  uint8_t chunk[512];
  size_t from = 0;
  while (at < size) {
    size_t n = size_t(std::min<uint64_t>(sizeof chunk, size - at));
    cache.Read(at, chunk, n);
    value.insert(value.end(), chunk, chunk + n);
    at += n;
    size_t end = IIIValueEnd(value, from, at >= size);
    if (end != std::string::npos) {
      value.resize(end);
      return value;
    }
  }
  // A value cut off by the file's end keeps what is there but for a lone mark
  // closing it.
  if (!value.empty() && value.back() == kIIIEnd) value.pop_back();
  return value;
}

uint32_t MemoFile::BlocksFor(size_t valueSize) const {
  // III: the two end marks and a byte that is not one, so that what follows
  // (an older value's rest, the next value) never lengthens the run.
  size_t bytes = valueSize + (style_ == MemoStyle::IV ? kValueHeader + 1 : 3);
  return uint32_t((bytes + blockSize_ - 1) / blockSize_);
}

uint32_t MemoFile::BlocksOf(uint32_t block) const {
  if (style_ == MemoStyle::IV) {
    CheckBlock(block);
    uint8_t head[kValueHeader];
    file_->Cache().Read(uint64_t(block) * blockSize_, head, kValueHeader);
    if (std::memcmp(head, kValueMark, 4) != 0) MemoFileBad(*file_, "block " + std::to_string(block) + " of " + MemoFileName(*file_) + " holds no value");
    uint32_t length = MemoFileU32(head + 4);
    if (length < kValueHeader) MemoFileBad(*file_, "the value at block " + std::to_string(block) + " of " + MemoFileName(*file_) + " has no length");
    return BlocksFor(length - kValueHeader);
  }
  return BlocksFor(Read(block).size());
}

std::vector<std::pair<uint32_t, uint32_t>> MemoFile::FreeRuns() const {
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  if (style_ != MemoStyle::IV) return runs;
  uint32_t end = EndBlock();
  uint32_t first = (kHeaderBlock + blockSize_ - 1) / blockSize_;
  for (uint32_t b = Header32(kFreeHeadAt); b != 0;) {
    // A link outside the file, a block without the mark, or a loop ends the
    // chain where it breaks.
    if (b < first || b >= end || runs.size() > end) break;
    uint8_t head[12];
    file_->Cache().Read(uint64_t(b) * blockSize_, head, sizeof head);
    uint32_t count = MemoFileU32(head + 4);
    if (std::memcmp(head, kFreeMark, 4) != 0 || count == 0 || uint64_t(b) + count > end) break;
    runs.emplace_back(b, count);
    b = MemoFileU32(head + 8);
  }
  return runs;
}

uint32_t MemoFile::Allocate(uint32_t blocks) {
  BlockCache &cache = file_->Cache();
  if (style_ == MemoStyle::IV) {
    auto runs = FreeRuns();
    for (size_t i = 0; i < runs.size(); ++i) {
      auto [start, count] = runs[i];
      if (count < blocks) continue;
      uint32_t next = i + 1 < runs.size() ? runs[i + 1].first : 0;
      uint32_t replacement = next;
      if (count > blocks) {  // the rest of the run stays free, in the same place in the chain
        replacement = start + blocks;
        uint8_t head[12];
        std::memcpy(head, kFreeMark, 4);
        MemoFilePut32(head + 4, count - blocks);
        MemoFilePut32(head + 8, next);
        cache.Write(uint64_t(replacement) * blockSize_, head, sizeof head);
      }
      if (i == 0) {
        SetHeader32(kFreeHeadAt, replacement);
      } else {
        uint8_t link[4];
        MemoFilePut32(link, replacement);
        cache.Write(uint64_t(runs[i - 1].first) * blockSize_ + 8, link, 4);
      }
      return start;
    }
    // Whatever lies past a broken link is forgotten, never reused.
    if (runs.empty()) SetHeader32(kFreeHeadAt, 0);
  }
  uint32_t start = EndBlock();
  if (uint64_t(start) + blocks > UINT32_MAX / blockSize_) Fail(kEngDiskFull, "The memo file is full.");
  SetHeader32(kNextBlockAt, start + blocks);
  return start;
}

void MemoFile::Free(uint32_t block) {
  if (style_ != MemoStyle::IV || block == 0) return;
  FreeRun(block, BlocksOf(block));
}

void MemoFile::FreeRun(uint32_t block, uint32_t count) {
  uint8_t head[12];
  std::memcpy(head, kFreeMark, 4);
  MemoFilePut32(head + 4, count);
  MemoFilePut32(head + 8, FreeRuns().empty() ? 0 : Header32(kFreeHeadAt));
  file_->Cache().Write(uint64_t(block) * blockSize_, head, sizeof head);
  SetHeader32(kFreeHeadAt, block);
}

uint32_t MemoFile::Write(uint32_t oldBlock, const std::vector<uint8_t> &value, const Known *known) {
  // A value that would read back cut short is refused before anything is
  // written. Values are stored whole at each write, so one ending in marks
  // may yet be followed by more.
  size_t same = known && oldBlock != 0 ? std::min({known->same, known->size, value.size()}) : 0;
  if (style_ == MemoStyle::III && CutByIIIEnd(value, same))
    Fail(kEngValueOutOfRange, "The value holds two bytes 0x1A in a row, which a level-3 memo file cannot keep.");
  uint32_t need = value.empty() ? 0 : BlocksFor(value.size());
  uint32_t block = 0;
  bool inPlace = false;
  // A III value's extent is found by reading all of it, which a value
  // written piece by piece would pay at every piece.
  uint32_t had = oldBlock == 0 || need == 0 ? 0 : known && known->size ? BlocksFor(known->size) : BlocksOf(oldBlock);
  if (had >= need && need != 0) {
    block = oldBlock, inPlace = true;  // IV frees the blocks it no longer needs
    if (style_ == MemoStyle::IV && had > need) FreeRun(oldBlock + need, had - need);
  } else if (had != 0 && oldBlock + had >= EndBlock()) {
    // The last value of the file grows where it is: a value written piece by
    // piece (a BLOB copied in) would otherwise leave a copy of itself behind
    // at every piece, and the file would grow with the square of its size.
    if (uint64_t(oldBlock) + need > UINT32_MAX / blockSize_) Fail(kEngDiskFull, "The memo file is full.");
    block = oldBlock, inPlace = true;
    SetHeader32(kNextBlockAt, oldBlock + need);
  } else {
    if (oldBlock != 0) Free(oldBlock);
    if (need == 0) return 0;
    block = Allocate(need);
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(need) * blockSize_);
  if (style_ == MemoStyle::IV) {
    bytes.insert(bytes.end(), kValueMark, kValueMark + 4);
    uint8_t length[4];
    MemoFilePut32(length, uint32_t(value.size() + kValueHeader));
    bytes.insert(bytes.end(), length, length + 4);
    bytes.insert(bytes.end(), value.begin(), value.end());
    bytes.push_back(kIVEnd);
  } else {
    bytes.insert(bytes.end(), value.begin(), value.end());
    bytes.push_back(kIIIEnd);
    bytes.push_back(kIIIEnd);
    bytes.push_back(0);
  }
  // A value appended at the end fills its last block, so the file keeps
  // whole blocks and the next value starts on a boundary.
  if (uint64_t(block) * blockSize_ + bytes.size() >= file_->Cache().Size())
    bytes.resize(size_t(need) * blockSize_, 0);
  uint64_t at = uint64_t(block) * blockSize_;
  size_t skip = inPlace ? same : 0;
  if (style_ == MemoStyle::IV && skip) {
    file_->Cache().Write(at, bytes.data(), kValueHeader);  // the length changes
    skip += kValueHeader;
  }
  file_->Cache().Write(at + skip, bytes.data() + skip, bytes.size() - skip);
  return block;
}
