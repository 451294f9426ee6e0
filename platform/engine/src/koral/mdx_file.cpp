// Reading and writing .mdx files through the block cache. Every header
// field and node read is checked before use (a block outside the file or
// off the page grid, a key count beyond a node, a leaf pointing at record
// 0): a damaged file is reported, never followed.
#include "platform/engine/src/koral/mdx_file.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>

#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/file_registry.h"
#include "platform/engine/src/koral/key_bcd.h"
#include "platform/engine/src/language_driver.h"

namespace {

constexpr size_t kMdxFileHeaderBytes = MdxFile::kFirstPage * MdxFile::kBlock;
constexpr size_t kTagTable = 544;
constexpr size_t kTagEntry = 32;
constexpr size_t kDriverName = 48;  // our mark in the header's unused bytes: the driver that ordered the keys
constexpr size_t kKeyExpression = 24, kHasCondition = 245, kCondition = 246;

uint32_t MdxFileGet32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t MdxFileGet16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
void MdxFilePut32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void MdxFilePut16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }

std::string TextAt(const uint8_t *p, size_t size) {
  size_t n = 0;
  while (n < size && p[n]) ++n;
  return std::string(reinterpret_cast<const char *>(p), n);
}

void Today(uint8_t *ymd) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  ymd[0] = uint8_t(local.tm_year), ymd[1] = uint8_t(local.tm_mon + 1), ymd[2] = uint8_t(local.tm_mday);
}

bool BinaryOrder(const LanguageDriver &driver) { return !driver.Entry().collationLocale; }

char LetterOf(const KeyOrder &o, uint16_t keyType) {
  switch (o.kind) {
    case KeyKind::Bcd: return 'N';
    case KeyKind::Double: return keyType == kKeyTypeDate ? 'D' : 'F';
    case KeyKind::Logical: return 'L';
    case KeyKind::Character: break;
  }
  return 'C';
}

// The key a tag header states (type letter and length), as the letters
// LetterOf writes; a pair no key has makes the file damaged.
KeyOrder MdxStatedOrder(const MdxFile &f, const std::string &tag, const uint8_t *h, const LanguageDriver &driver,
                        uint16_t &keyType) {
  char letter = char(h[9]);
  uint16_t length = MdxFileGet16(h + 12);
  switch (letter) {
    case 'C':
      keyType = kKeyTypeCharacter;
      if (length >= 1 && length <= 240) return KeyOrder{KeyKind::Character, length, &driver, false};
      break;
    case 'N':
      keyType = kKeyTypeBcd;
      if (length == kKeyBcdLength) return KeyOrder{KeyKind::Bcd, length, nullptr, false};
      break;
    case 'D':
    case 'F':
      keyType = letter == 'D' ? kKeyTypeDate : kKeyTypeDouble;
      if (length == 8) return KeyOrder{KeyKind::Double, length, nullptr, false};
      break;
    case 'L':
      keyType = kKeyTypeLogical;
      if (length == 1) return KeyOrder{KeyKind::Logical, length, nullptr, false};
      break;
    default: break;
  }
  f.Damaged("tag " + tag + " states a key (type " + std::to_string(int(h[9])) + ", length " + std::to_string(length) +
            ") that no key has");
}

}  // namespace

// Letters are the table's set's own, so a name in another language's
// letters is kept in that set as it was given.
bool ValidTagName(const std::string &name, const LanguageDriver &driver) {
  if (name.empty() || name.size() > MdxFile::kMaxTagName || !driver.IsLetter(uint8_t(name[0]))) return false;
  for (char ch : name)
    if (!driver.IsLetter(uint8_t(ch)) && !std::isdigit(uint8_t(ch)) && ch != '_') return false;
  return true;
}

MdxFile::~MdxFile() {
  try {
    if (file_) Flush(false);  // none when the open failed
  } catch (...) {
    // Reported by the flush the close ran first.
  }
}

void MdxFile::Damaged(const std::string &why) const {
  FailWith(kEngIndexDamaged, kContextIndex, fileName_, "Index " + fileName_ + " is damaged: " + why + ".");
}

void MdxFile::ReadHeader() {
  uint64_t size = file_->Cache().Size();
  if (size < kMdxFileHeaderBytes) Damaged("the file is shorter than its header");
  uint8_t h[kMdxFileHeaderBytes];
  file_->Cache().Read(0, h, kMdxFileHeaderBytes);
  std::memcpy(created_, h + 1, 3);
  tableName_ = TextAt(h + 4, 16);
  blocksPerPage_ = MdxFileGet16(h + 20);
  production_ = h[24] != 0;
  uint16_t tags = MdxFileGet16(h + 28);
  blocks_ = MdxFileGet32(h + 32);
  freeList_ = MdxFileGet32(h + 36);
  freeCount_ = MdxFileGet32(h + 40);
  driverName_ = TextAt(h + kDriverName, 32);
  if (blocksPerPage_ < 2 || blocksPerPage_ > 64 || MdxFileGet16(h + 22) != blocksPerPage_ * kBlock)
    Damaged("its page size is not a multiple of 512 bytes from 1024 on");
  if (blocks_ < kFirstPage || uint64_t(blocks_) * kBlock > size + PageSize() - 1 ||
      (blocks_ - kFirstPage) % blocksPerPage_)
    Damaged("its block count does not match the file");
  if (tags > kMaxTags) Damaged("it claims more tags than its tag table holds");
  if (freeList_ && !IsPage(freeList_)) Damaged("its free list starts outside the file");
  entries_.clear();
  for (size_t i = 0; i < tags; ++i) {
    const uint8_t *e = h + kTagTable + i * kTagEntry;
    TagEntry t;
    t.headerBlock = MdxFileGet32(e);
    t.name = TextAt(e + 4, 11);
    t.format = e[15];
    t.type = char(e[20]);
    if (!IsPage(t.headerBlock)) Damaged("the header of tag " + t.name + " lies outside the file");
    entries_.push_back(t);
  }
}

void MdxFile::Reload() {
  file_->DropCache();
  ReadHeader();
}

std::shared_ptr<MdxFile> MdxFile::Open(const std::string &fileName, const std::string &linuxPath, bool writable,
                                       const LanguageDriver &driver, std::shared_ptr<const FileCipher> cipher) {
  std::shared_ptr<MdxFile> f(new MdxFile);
  f->fileName_ = fileName;
  f->linuxPath_ = linuxPath;
  try {
    f->file_ = FileRegistry::Open(linuxPath, writable, 4096, std::move(cipher));
    f->ReadHeader();
  } catch (EngineError &e) {
    // Named as the user knows it (the table's index, not a Linux path), with the system's reason.
    e.context[kContextFile] = fileName;
    if (e.detail.empty()) {
      std::string name = fileName.substr(fileName.find_last_of("\\/") + 1);
      for (char &c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
      e.detail = e.code == kEngFileNotFound ? "Index " + name + " is missing."
                                            : "Index " + name + " cannot be opened" +
                                                  (e.causes.empty() ? "" : ": " + e.causes.back().text) + ".";
    }
    throw;
  }
  // Character orders other than byte order differ between drivers (and
  // between programs): a file not marked as ordered by this table's driver
  // is never written into; rebuilding it (REINDEX) marks it.
  if (!BinaryOrder(driver) && strcasecmp(f->driverName_.c_str(), driver.Entry().name) != 0)
    FailWith(kEngIndexOutOfDate, kContextIndex, fileName,
             "Index " + fileName + " was not ordered by language driver " + driver.Entry().name + "; rebuild it.");
  return f;
}

std::shared_ptr<MdxFile> MdxFile::Create(const std::string &fileName, const std::string &linuxPath,
                                         const std::string &tableName, uint16_t blocksPerPage, bool production,
                                         const LanguageDriver &driver, std::shared_ptr<const FileCipher> cipher) {
  if (blocksPerPage < 2 || blocksPerPage > 64)
    Fail(kEngBadIndexDescriptor, "The block size of a multiple-index file is a multiple of 512 from 1024 to 32768.");
  int fd = ::open(linuxPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) FailOs(errno, linuxPath);
  ::close(fd);
  std::shared_ptr<MdxFile> f(new MdxFile);
  f->fileName_ = fileName;
  f->linuxPath_ = linuxPath;
  f->tableName_ = tableName.substr(0, 16);
  f->driverName_ = driver.Entry().name;
  f->blocksPerPage_ = blocksPerPage;
  f->production_ = production;
  Today(f->created_);
  f->file_ = FileRegistry::Open(linuxPath, true, 4096, std::move(cipher));
  f->WriteHeader();
  f->WriteTagTable();
  return f;
}

void MdxFile::WriteHeader() {
  uint8_t h[kTagTable] = {};
  h[0] = 2;
  std::memcpy(h + 1, created_, 3);
  std::memcpy(h + 4, tableName_.data(), std::min<size_t>(tableName_.size(), 16));
  MdxFilePut16(h + 20, blocksPerPage_);
  MdxFilePut16(h + 22, uint16_t(PageSize()));
  h[24] = production_ ? 1 : 0;
  h[25] = uint8_t(kMaxTags);
  h[26] = uint8_t(kTagEntry);
  MdxFilePut16(h + 28, uint16_t(entries_.size()));
  MdxFilePut32(h + 32, blocks_);
  MdxFilePut32(h + 36, freeList_);
  MdxFilePut32(h + 40, freeCount_);
  Today(h + 44);
  std::memcpy(h + kDriverName, driverName_.data(), std::min<size_t>(driverName_.size(), 31));
  // The mark is the table's to set and clear: a header rewrite keeps it.
  file_->Cache().Read(kBeingWrittenByte, h + kBeingWrittenByte, 1);
  file_->Cache().Write(0, h, sizeof h);
}

void MdxFile::WriteTagTable() {
  uint8_t table[kMdxFileHeaderBytes - kTagTable] = {};
  // The entries also form a search tree by name (lower, higher, parent;
  // numbered from 1), which readers may follow instead of scanning.
  std::vector<uint8_t> lower(entries_.size()), higher(entries_.size()), parent(entries_.size());
  for (size_t i = 1; i < entries_.size(); ++i) {
    size_t at = 0;
    for (;;) {
      std::vector<uint8_t> &next = entries_[i].name < entries_[at].name ? lower : higher;
      if (!next[at]) {
        next[at] = uint8_t(i + 1);
        parent[i] = uint8_t(at + 1);
        break;
      }
      at = next[at] - 1u;
    }
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    uint8_t *e = table + i * kTagEntry;
    const TagEntry &t = entries_[i];
    MdxFilePut32(e, t.headerBlock);
    std::memcpy(e + 4, t.name.data(), std::min<size_t>(t.name.size(), 11));
    e[15] = t.format;
    e[16] = lower[i], e[17] = higher[i], e[18] = parent[i];
    e[19] = 2;
    e[20] = uint8_t(t.type);
  }
  file_->Cache().Write(kTagTable, table, sizeof table);
  WriteHeader();
}

bool MdxFile::IsPage(uint32_t block) const {
  return block >= kFirstPage && block < blocks_ && (block - kFirstPage) % blocksPerPage_ == 0;
}

uint32_t MdxFile::AllocatePage() {
  uint32_t block;
  if (freeList_) {
    block = freeList_;
    uint8_t link[8];
    file_->Cache().Read(uint64_t(block) * kBlock, link, sizeof link);
    uint32_t next = MdxFileGet32(link + 4);
    if (next && !IsPage(next)) Damaged("its free list leaves the file");
    freeList_ = next;
    if (freeCount_) --freeCount_;
  } else {
    block = blocks_;
    blocks_ += blocksPerPage_;
  }
  WriteHeader();
  return block;
}

void MdxFile::FreePage(uint32_t block) {
  if (repairing_) return;  // listed by FinishRepair if no rebuilt tree uses it
  std::vector<uint8_t> page(PageSize());
  MdxFilePut32(page.data() + 4, freeList_);
  WritePage(block, page.data());
  freeList_ = block;
  ++freeCount_;
  WriteHeader();
}

void MdxFile::StartRepair() {
  if (repairing_) return;
  repairing_ = true;
  freeList_ = 0;
  freeCount_ = 0;
  WriteHeader();
}

void MdxFile::FinishRepair() {
  if (!repairing_) return;
  repairing_ = false;
  std::vector<bool> used(blocks_);
  for (const TagEntry &t : entries_) {
    used[t.headerBlock] = true;
    BlockCache::View header = ReadPage(t.headerBlock);
    size_t item = MdxFileGet16(header.Data() + 18);
    if (item < 8 || item > PageSize() - 12) continue;
    size_t capacity = (PageSize() - 12) / item;
    std::vector<uint32_t> pending;
    if (uint32_t root = MdxFileGet32(header.Data()); IsPage(root)) pending.push_back(root);
    while (!pending.empty()) {
      uint32_t page = pending.back();
      pending.pop_back();
      if (used[page]) continue;
      used[page] = true;
      BlockCache::View view = ReadPage(page);
      const uint8_t *b = view.Data();
      uint32_t count = MdxFileGet32(b);
      if (count > capacity) continue;
      uint32_t last = MdxFileGet32(b + 8 + count * item);
      if (last == 0) continue;  // a leaf: its references are records
      for (uint32_t i = 0; i < count; ++i)
        if (uint32_t ref = MdxFileGet32(b + 8 + i * item); IsPage(ref)) pending.push_back(ref);
      if (IsPage(last)) pending.push_back(last);
    }
  }
  freeList_ = 0;
  freeCount_ = 0;
  std::vector<uint8_t> link(PageSize());
  for (uint32_t block = blocks_ - blocksPerPage_; block >= kFirstPage && IsPage(block); block -= blocksPerPage_) {
    if (used[block]) continue;
    MdxFilePut32(link.data() + 4, freeList_);
    WritePage(block, link.data());
    freeList_ = block;
    ++freeCount_;
  }
  WriteHeader();
}

BlockCache::View MdxFile::ReadPage(uint32_t block) {
  if (!IsPage(block)) Damaged("a page pointer lies outside the file");
  return file_->Cache().Look(uint64_t(block) * kBlock, PageSize());
}

void MdxFile::WritePage(uint32_t block, const uint8_t *in) {
  file_->Cache().Write(uint64_t(block) * kBlock, in, PageSize());
}

BlockCache::Edit MdxFile::BorrowPage(BlockCache::View &&page) { return file_->Cache().Borrow(std::move(page), PageSize()); }

void MdxFile::Flush(bool durable) { file_->Cache().Flush(durable); }

void MdxFile::Check(std::vector<std::string> &problems) {
  std::set<uint32_t> seen;
  for (const TagEntry &t : entries_) seen.insert(t.headerBlock);
  if (seen.size() != entries_.size()) problems.push_back(fileName_ + ": two tags share a header page");
  uint32_t count = 0;
  for (uint32_t block = freeList_; block; ++count) {
    if (!IsPage(block)) {
      problems.push_back(fileName_ + ": the free list leaves the file");
      return;
    }
    if (!seen.insert(block).second) {
      problems.push_back(fileName_ + ": free page " + std::to_string(block) + " is also in use or listed twice");
      return;
    }
    uint8_t link[8];
    file_->Cache().Read(uint64_t(block) * kBlock, link, sizeof link);
    block = MdxFileGet32(link + 4);
  }
  if (count != freeCount_)
    problems.push_back(fileName_ + ": the header counts " + std::to_string(freeCount_) + " free pages, the list holds " +
                       std::to_string(count));
  for (const TagEntry &t : entries_) {
    BlockCache::View page = ReadPage(t.headerBlock);
    const uint8_t *h = page.Data();
    const std::string tag = fileName_ + " tag " + t.name;
    if (h[8] != t.format || char(h[9]) != t.type)
      problems.push_back(tag + ": its header and the tag table differ on its key's format or type");
    if ((h[23] != 0) != ((h[8] & MdxTag::kUnique) != 0))
      problems.push_back(tag + ": its unique flag and its key format differ");
    uint16_t item = MdxFileGet16(h + 18);
    if (item && MdxFileGet16(h + 14) != (PageSize() - 12) / item)
      problems.push_back(tag + ": its keys per page do not fit its page and item length");
  }
}

std::shared_ptr<MdxTag> MdxFile::OpenTag(const std::shared_ptr<MdxFile> &f, size_t i, const DbfHeader &header,
                                         const LanguageDriver &driver, bool withoutHost) {
  const TagEntry &t = f->entries_.at(i);
  BlockCache::View page = f->ReadPage(t.headerBlock);
  const uint8_t *h = page.Data();
  IndexDefinition d;
  d.fileName = f->fileName_;
  d.linuxPath = f->linuxPath_;
  d.tagName = t.name;
  d.expression = TextAt(h + kKeyExpression, kMaxExpression + 1);
  if (h[kHasCondition]) d.condition = TextAt(h + kCondition, kMaxExpression + 1);
  d.descending = (h[8] & MdxTag::kDescending) != 0;
  d.unique = h[23] != 0;
  d.bcd = true;
  d.field = KeyFieldOf(d.expression, header);
  std::shared_ptr<MdxTag> tag;
  if (withoutHost && KoralIndex::NeedsHost(d)) {
    KeyOrder stated = MdxStatedOrder(*f, t.name, h, driver, d.keyType);
    tag = std::make_shared<MdxTag>(f, t.headerBlock, std::move(d), header, driver, stated);
  } else {
    tag = std::make_shared<MdxTag>(f, t.headerBlock, std::move(d), header, driver);
  }
  tag->ReadTagHeader();
  // A tag made for another key (the field changed since) cannot be kept in order.
  if (MdxFileGet16(h + 12) != tag->KeyLength() || char(h[9]) != tag->TypeLetter())
    FailWith(kEngIndexOutOfDate, kContextIndex, f->fileName_,
             "Tag " + t.name + " of " + f->fileName_ + " does not match the table's key; rebuild it.");
  if (MdxFileGet16(h + 18) != tag->ItemLength()) f->Damaged("tag " + t.name + " has an item length that does not fit its key");
  return tag;
}

std::vector<std::shared_ptr<MdxTag>> MdxFile::OpenTags(const std::shared_ptr<MdxFile> &f, const DbfHeader &header,
                                                       const LanguageDriver &driver) {
  std::vector<std::shared_ptr<MdxTag>> tags;
  for (size_t i = 0; i < f->entries_.size(); ++i) tags.push_back(OpenTag(f, i, header, driver));
  return tags;
}

std::shared_ptr<MdxTag> MdxFile::AddTag(const std::shared_ptr<MdxFile> &f, IndexDefinition d, const DbfHeader &header,
                                        const LanguageDriver &driver) {
  d.tagName = driver.UpperText(d.tagName);
  if (!ValidTagName(d.tagName, driver)) FailWith(kEngBadTagName, kContextIndex, d.tagName, "Tag name " + d.tagName + " is not valid.");
  for (const TagEntry &t : f->entries_)
    if (t.name == d.tagName) FailWith(kEngIndexExists, kContextIndex, d.tagName, "Tag " + d.tagName + " exists.");
  if (f->entries_.size() >= kMaxTags) Fail(kEngBadIndexDescriptor, "A multiple-index file holds at most 47 tags.");
  if (d.expression.size() > kMaxExpression || d.condition.size() > kMaxExpression)
    FailWith(kEngBadKeyExpression, kContextIndex, d.tagName, "A tag's key expression and condition hold at most 220 characters.");
  d.fileName = f->fileName_;
  d.linuxPath = f->linuxPath_;
  d.bcd = true;
  d.field = KeyFieldOf(d.expression, header);
  uint32_t block = f->AllocatePage();
  std::shared_ptr<MdxTag> tag;
  try {
    tag = std::make_shared<MdxTag>(f, block, std::move(d), header, driver);
  } catch (...) {
    f->FreePage(block);
    throw;
  }
  tag->WriteTagHeader();
  f->entries_.push_back({block, tag->Definition().tagName, tag->Format(), tag->TypeLetter()});
  f->WriteTagTable();
  return tag;
}

void MdxFile::DropTag(MdxTag &tag) {
  tag.FreeNodes();
  FreePage(tag.HeaderBlock());
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].headerBlock == tag.HeaderBlock()) entries_.erase(entries_.begin() + long(i));
  WriteTagTable();
}

MdxTag::MdxTag(std::shared_ptr<MdxFile> file, uint32_t headerBlock, IndexDefinition definition, const DbfHeader &header,
               const LanguageDriver &driver)
    : KoralIndex(std::move(definition), header, driver), file_(std::move(file)), headerBlock_(headerBlock) {
  SetStore(*this);
}

MdxTag::MdxTag(std::shared_ptr<MdxFile> file, uint32_t headerBlock, IndexDefinition definition, const DbfHeader &header,
               const LanguageDriver &driver, KeyOrder stated)
    : KoralIndex(std::move(definition), header, driver, stated), file_(std::move(file)), headerBlock_(headerBlock) {
  SetStore(*this);
}

MdxTag::~MdxTag() = default;

uint8_t MdxTag::Format() const {
  return uint8_t((definition_.descending ? kDescending : 0) | (definition_.field >= 0 ? kFieldKey : 0) |
                 (definition_.unique ? kUnique : 0));
}

char MdxTag::TypeLetter() const { return LetterOf(order_, definition_.keyType); }

void MdxTag::ReadTagHeader() {
  BlockCache::View page = file_->ReadPage(headerBlock_);
  root_ = MdxFileGet32(page.Data());
  nodes_ = MdxFileGet32(page.Data() + 4);
  if (root_ && !file_->IsPage(root_)) file_->Damaged("the root of tag " + definition_.tagName + " lies outside the file");
}

void MdxTag::WriteTagHeader() {
  std::vector<uint8_t> page(file_->PageSize());
  uint8_t *h = page.data();
  MdxFilePut32(h, root_);
  MdxFilePut32(h + 4, nodes_);
  h[8] = Format();
  h[9] = uint8_t(TypeLetter());
  MdxFilePut16(h + 12, order_.length);
  MdxFilePut16(h + 14, uint16_t(LeafCapacity()));
  MdxFilePut16(h + 18, uint16_t(ItemLength()));
  h[23] = definition_.unique ? 1 : 0;
  std::memcpy(h + kKeyExpression, definition_.expression.data(), definition_.expression.size());
  if (!definition_.condition.empty()) {
    h[kHasCondition] = 1;
    std::memcpy(h + kCondition, definition_.condition.data(), definition_.condition.size());
  }
  file_->WritePage(headerBlock_, h);
}

void MdxTag::Flush(bool durable) { file_->Flush(durable); }

void MdxTag::Reload() {
  // Every tag of the file re-reads its header: another process may have
  // moved any of their roots or the file's free list.
  file_->Reload();
  ReadTagHeader();
  Tree().Invalidate();
}

void MdxTag::SetRoot(uint32_t page) {
  root_ = page;
  WriteTagHeader();
}

uint32_t MdxTag::Allocate() {
  ++nodes_;
  return file_->AllocatePage();
}

void MdxTag::Free(uint32_t page) {
  if (nodes_) --nodes_;
  file_->FreePage(page);
}

void MdxTag::Read(uint32_t page, TreeNode &node) {
  BlockCache::View view = file_->ReadPage(page);
  const uint8_t *b = view.Data();
  uint32_t count = MdxFileGet32(b);
  size_t item = ItemLength(), length = order_.length;
  if (count > LeafCapacity()) file_->Damaged("page " + std::to_string(page) + " holds more keys than fit");
  uint32_t last = MdxFileGet32(b + 8 + count * item);
  node.leaf = last == 0;
  node.refs.resize(count + (node.leaf ? 0 : 1));
  node.keys.resize(count * length);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t *it = b + 8 + i * item;
    std::memcpy(node.keys.data() + i * length, it + 4, length);
    node.refs[i] = MdxFileGet32(it);
  }
  if (!node.leaf) node.refs[count] = last;
  for (uint32_t ref : node.refs) {
    if (node.leaf && ref == 0) file_->Damaged("a leaf of page " + std::to_string(page) + " points at record 0");
    if (!node.leaf && !file_->IsPage(ref)) file_->Damaged("a page pointer lies outside the file");
  }
}

bool MdxTag::ViewBranch(uint32_t page, BranchView &view) {
  const uint8_t *b = view.bytes.emplace(file_->ReadPage(page)).Data();
  uint32_t count = MdxFileGet32(b);
  if (count > LeafCapacity()) file_->Damaged("page " + std::to_string(page) + " holds more keys than fit");
  view.page = page;
  view.items = b + 8;
  view.stride = ItemLength();
  view.refAt = 0;
  view.keyAt = 4;
  view.count = count;
  view.last = MdxFileGet32(b + 8 + count * view.stride);
  return view.last != 0;  // else a leaf
}

bool MdxTag::EditLeaf(BranchView &page, LeafEdit &edit) {
  const uint8_t *b = edit.bytes.emplace(file_->BorrowPage(std::move(*page.bytes))).Data();
  if (!b) return false;
  for (size_t i = 0; i < page.count; ++i)
    if (MdxFileGet32(page.items + i * page.stride) == 0)
      file_->Damaged("a leaf of page " + std::to_string(page.page) + " points at record 0");
  edit.items = page.items;
  edit.stride = page.stride;
  edit.refAt = page.refAt;
  edit.keyAt = page.keyAt;
  edit.count = page.count;
  return true;
}

void MdxTag::Relaid(LeafEdit &edit, size_t count) {
  // As Write lays a page out: the count, four zero bytes, the items, zeros.
  uint8_t *b = edit.bytes->Change();
  MdxFilePut32(b, uint32_t(count));
  MdxFilePut32(b + 4, 0);
  size_t end = 8 + count * ItemLength();
  std::memset(b + end, 0, file_->PageSize() - end);
  edit.count = count;
}

void MdxTag::Write(uint32_t page, const TreeNode &node) {
  written_.assign(file_->PageSize(), 0);
  uint8_t *b = written_.data();
  size_t count = node.leaf ? node.refs.size() : node.refs.size() - 1;
  size_t item = ItemLength(), length = order_.length;
  MdxFilePut32(b, uint32_t(count));
  for (size_t i = 0; i < count; ++i) {
    uint8_t *it = b + 8 + i * item;
    MdxFilePut32(it, node.refs[i]);
    std::memcpy(it + 4, node.keys.data() + i * length, length);
  }
  if (!node.leaf) MdxFilePut32(b + 8 + count * item, node.refs.back());
  file_->WritePage(page, b);
}

void MdxTag::FreeNodes() {
  std::vector<uint32_t> pending, nodes;
  std::set<uint32_t> seen;
  if (root_) pending.push_back(root_);
  try {
    TreeNode node;
    while (!pending.empty()) {
      uint32_t page = pending.back();
      pending.pop_back();
      if (!seen.insert(page).second) continue;  // a cycle: each page is freed once
      Read(page, node);
      nodes.push_back(page);
      if (!node.leaf) pending.insert(pending.end(), node.refs.begin(), node.refs.end());
    }
  } catch (const EngineError &e) {
    // A damaged tree's pages past the damage stay unused: freeing a page we
    // cannot prove is ours could hand it out twice.
    if (e.code != kEngIndexDamaged) throw;
  }
  for (uint32_t page : nodes) file_->FreePage(page);
  root_ = 0;
  nodes_ = 0;
  WriteTagHeader();
}

void MdxTag::Clear() { FreeNodes(); }
