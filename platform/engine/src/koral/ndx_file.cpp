// Reading and writing .ndx files through the block cache. Every node read
// is checked before the tree uses it: a page beyond the file, a key count
// that does not fit the page, a child pointer out of the file or a leaf's
// record number 0 make the index damaged, never a wild read.
#include "platform/engine/src/koral/ndx_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/file_registry.h"

namespace {

// Built byte by byte, so the file's little-endian order is read right on any host and at any
// alignment: bytes 01 02 00 00 give 513.
uint32_t Get32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
void NdxFilePut32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void NdxFilePut16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }

// Takes the definition rather than an index because Open refuses short files before any NdxFile
// exists.
[[noreturn]] void Damaged(const IndexDefinition &d, const std::string &why) {
  FailWith(kEngIndexDamaged, kContextIndex, d.fileName, "Index " + d.fileName + " is damaged: " + why + ".");
}

}  // namespace

NdxFile::NdxFile(IndexDefinition definition, const DbfHeader &header, const LanguageDriver &driver)
    : KoralIndex(std::move(definition), header, driver) {
  SetStore(*this);
}

NdxFile::NdxFile(IndexDefinition definition, const DbfHeader &header, const LanguageDriver &driver, KeyOrder stated)
    : KoralIndex(std::move(definition), header, driver, stated) {
  SetStore(*this);
}

NdxFile::~NdxFile() {
  // An exception leaving a destructor would end the process, so a failing flush is swallowed here.
  try {
    if (file_) Flush(false);  // none when the create failed
  } catch (...) {
    // Reported by the flush the close ran first.
  }
}

std::unique_ptr<NdxFile> NdxFile::Open(IndexDefinition d, const DbfHeader &header, const LanguageDriver &driver,
                                       bool writable, std::shared_ptr<const FileCipher> cipher, bool withoutHost) {
  auto file = FileRegistry::Open(d.linuxPath, writable, 4096, std::move(cipher));
  uint8_t h[kPageSize];
  uint64_t size = file->Cache().Size();
  if (size < kPageSize) Damaged(d, "the file is shorter than its header");
  file->Cache().Read(0, h, kPageSize);
  // The expression runs from byte 24 to the first zero byte; without one it ends with the page, so
  // the scan never leaves h.
  size_t end = 24;
  while (end < kPageSize && h[end]) ++end;
  d.expression.assign(reinterpret_cast<const char *>(h + 24), end - 24);
  d.unique = h[23] != 0;
  d.field = KeyFieldOf(d.expression, header);
  std::unique_ptr<NdxFile> x;
  if (withoutHost && NeedsHost(d)) {
    // The key the header states: type 1 numbers as doubles, 0 characters.
    uint16_t statedLength = Get16(h + 12), statedType = Get16(h + 16);
    // Only 8-byte numbers and characters of 1 to 240 bytes pass. Type 1 with length 10 fits
    // neither case and is reported as damage.
    if (statedType == 1 && statedLength == 8)
      x.reset(new NdxFile(std::move(d), header, driver, KeyOrder{KeyKind::Double, 8, nullptr, false}));
    else if (statedType == 0 && statedLength >= 1 && statedLength <= 240)
      x.reset(new NdxFile(std::move(d), header, driver, KeyOrder{KeyKind::Character, statedLength, &driver, false}));
    else
      Damaged(d, "its header states a key (type " + std::to_string(statedType) + ", length " +
                     std::to_string(statedLength) + ") that no key has");
  } else {
    x.reset(new NdxFile(std::move(d), header, driver));
  }
  x->file_ = std::move(file);
  x->root_ = Get32(h);
  x->pages_ = Get32(h + 4);
  // d has been moved into the index, so messages from here on take the file name from the index's
  // own copy.
  const IndexDefinition &def = x->definition_;
  // The last page may be partly there, but must have at least one byte: 3 pages need a size above
  // 2 * kPageSize. Page 0 is the header, so a usable file has at least 2 pages and a root from 1
  // up to the count.
  if (x->pages_ < 2 || uint64_t(x->pages_) * kPageSize > size + kPageSize - 1 || x->root_ == 0 ||
      x->root_ >= x->pages_)
    Damaged(def, "its root or page count lies outside the file");
  uint16_t keyLength = Get16(h + 12), itemLength = Get16(h + 18), keyType = Get16(h + 16);
  bool numeric = x->order_.kind == KeyKind::Double;
  // A file made for another key (the field changed since) cannot be kept in order.
  if (keyLength != x->order_.length || keyType != (numeric ? 1 : 0))
    FailWith(kEngIndexOutOfDate, kContextIndex, def.fileName,
             "Index " + def.fileName + " does not match the table's key field; rebuild it.");
  if (itemLength != x->ItemLength()) Damaged(def, "its item length does not match its key length");
  return x;
}

std::unique_ptr<NdxFile> NdxFile::Create(IndexDefinition d, const DbfHeader &header, const LanguageDriver &driver,
                                         bool overwrite, std::shared_ptr<const FileCipher> cipher) {
  // Refused before the open below, which with overwrite would already have emptied the existing
  // file.
  if (d.expression.size() > kMaxExpression)
    FailWith(kEngBadKeyExpression, kContextIndex, d.fileName, "The key expression is too long.");
  d.field = KeyFieldOf(d.expression, header);
  // Without overwrite, O_EXCL makes the existence test and the creation one step, so a file that
  // another process creates meanwhile is not replaced.
  int fd = ::open(d.linuxPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL), 0666);
  if (fd < 0) {
    if (errno == EEXIST) FailWith(kEngIndexExists, kContextIndex, d.fileName, "Index " + d.fileName + " exists.");
    FailOs(errno, d.linuxPath);
  }
  ::close(fd);
  std::unique_ptr<NdxFile> x(new NdxFile(std::move(d), header, driver));
  x->file_ = FileRegistry::Open(x->definition_.linuxPath, true, 4096, std::move(cipher));
  x->Clear();
  // A source that ends at once builds the empty tree. Clear alone leaves root 0 and one page,
  // which Open would refuse.
  x->Tree().Build([](TreeEntry &) { return false; });
  return x;
}

void NdxFile::WriteHeader() {
  uint8_t h[kPageSize] = {};
  NdxFilePut32(h, root_);
  NdxFilePut32(h + 4, pages_);
  NdxFilePut16(h + 12, order_.length);
  NdxFilePut16(h + 14, uint16_t(LeafCapacity()));
  NdxFilePut16(h + 16, order_.kind == KeyKind::Double ? 1 : 0);
  NdxFilePut16(h + 18, uint16_t(ItemLength()));
  h[23] = definition_.unique ? 1 : 0;
  std::memcpy(h + 24, definition_.expression.data(), std::min(definition_.expression.size(), kMaxExpression));
  // The mark is the table's to set and clear: a header rewrite keeps it.
  file_->Cache().Read(kBeingWrittenByte, h + kBeingWrittenByte, 1);
  file_->Cache().Write(0, h, kPageSize);
}

void NdxFile::Clear() {
  // The build that follows allocates from page 1 and sets the root.
  file_->Cache().Truncate(0);
  root_ = 0;
  // The count includes the header page, so it is also the number the next Allocate hands out.
  pages_ = 1;
  WriteHeader();
}

void NdxFile::SetRoot(uint32_t page) {
  root_ = page;
  WriteHeader();
}

// The new page is the old count: with pages_ at 5 it returns 5 and the header then says 6. Nothing
// is written to the page itself until Write stores a node there.
uint32_t NdxFile::Allocate() {
  uint32_t page = pages_++;
  WriteHeader();
  return page;
}

// A page is a 32-bit key count, then items from offset 4: child page, record number, key. Leaves
// fill refs with records, branches with children.
void NdxFile::Read(uint32_t page, TreeNode &node) {
  if (page == 0 || page >= pages_) Damaged(definition_, "a page pointer lies outside the file");
  uint8_t b[kPageSize];
  file_->Cache().Read(uint64_t(page) * kPageSize, b, kPageSize);
  uint32_t count = Get32(b);
  size_t item = ItemLength(), length = order_.length;
  node.leaf = Get32(b + 4) == 0;  // a branch always has a first child, even with no keys
  // Must come before the resize and the loop: this bound keeps every offset computed from count
  // inside b.
  if (count > (node.leaf ? LeafCapacity() : BranchCapacity()))
    Damaged(definition_, "page " + std::to_string(page) + " holds more keys than fit");
  node.refs.clear();
  node.keys.resize(count * length);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t *it = b + 4 + i * item;
    std::memcpy(node.keys.data() + i * length, it + 8, length);
    if (node.leaf) {
      if (Get32(it + 4) == 0) Damaged(definition_, "a leaf of page " + std::to_string(page) + " points at record 0");
      node.refs.push_back(Get32(it + 4));
    } else {
      node.refs.push_back(Get32(it));
    }
  }
  // A branch has one child more than keys, stored where the next item would start: 3 keys with
  // 16-byte items put it at offset 52.
  if (!node.leaf) node.refs.push_back(Get32(b + 4 + count * item));
  // A leaf's refs are record numbers, not pages, so they are left out of this range check.
  for (uint32_t ref : node.leaf ? std::vector<uint32_t>{} : node.refs)
    if (ref == 0 || ref >= pages_) Damaged(definition_, "a page pointer lies outside the file");
}

// A branch must bring at least one child, even without keys, or the subtraction for count would
// wrap.
void NdxFile::Write(uint32_t page, const TreeNode &node) {
  // The zeros matter for an empty leaf: offset 4 stays 0, which is how Read knows a leaf.
  uint8_t b[kPageSize] = {};
  size_t count = node.leaf ? node.refs.size() : node.refs.size() - 1;
  size_t item = ItemLength(), length = order_.length;
  NdxFilePut32(b, uint32_t(count));
  for (size_t i = 0; i < count; ++i) {
    uint8_t *it = b + 4 + i * item;
    // Readers tell branch items by their record number 0.
    NdxFilePut32(it, node.leaf ? 0 : node.refs[i]);
    NdxFilePut32(it + 4, node.leaf ? node.refs[i] : 0);
    std::memcpy(it + 8, node.keys.data() + i * length, length);
  }
  if (!node.leaf) NdxFilePut32(b + 4 + count * item, node.refs.back());
  file_->Cache().Write(uint64_t(page) * kPageSize, b, kPageSize);
}

// Root and page count changes already went to the cache through WriteHeader, so flushing the cache
// covers the header too.
void NdxFile::Flush(bool durable) { file_->Cache().Flush(durable); }

void NdxFile::Reload() {
  // Dropped first, or the header read below could come from blocks cached before the other change.
  file_->DropCache();
  uint8_t h[8];
  if (file_->Cache().Size() < kPageSize) Damaged(definition_, "the file is shorter than its header");
  file_->Cache().Read(0, h, sizeof h);
  root_ = Get32(h);
  pages_ = Get32(h + 4);
  if (pages_ < 2 || uint64_t(pages_) * kPageSize > file_->Cache().Size() + kPageSize - 1 || root_ == 0 || root_ >= pages_)
    Damaged(definition_, "its root or page count lies outside the file");
  // The tree may still hold positions or nodes from the old pages, which the reloaded file need
  // not match.
  Tree().Invalidate();
}
