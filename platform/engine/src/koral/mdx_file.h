// Multiple-index files (.mdx): one file of 512-byte blocks holding up to 47
// tags. Blocks 0-3 are the header (version, creation date, table name,
// page size in blocks from "MDX BLOCK SIZE", production flag, tags in use,
// blocks in the file, the free list, last update) and the tag table of
// 32-byte entries from offset 544. Each tag has a header page (root, key
// format bits, key type, key length, keys per node, item length, unique
// flag, key expression, FOR condition) and nodes {u32 key count, u32 link,
// items {u32 record or child block, key}} where a branch keeps one child
// more than keys after its last item and a leaf keeps 0 there. Pages that
// deletes and rebuilds free go to a free list that allocation reuses first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/src/block_cache.h"
#include "platform/engine/src/koral/koral_index.h"

class FileCipher;
class SharedFile;
class MdxTag;

// A tag name a multiple-index file can hold, in the table's set: at most
// ten characters, a letter first, then letters, digits and "_".
bool ValidTagName(const std::string &name, const LanguageDriver &driver);

class MdxFile : public std::enable_shared_from_this<MdxFile> {
 public:
  static constexpr size_t kBlock = 512;
  static constexpr size_t kMaxTags = 47;
  static constexpr uint32_t kFirstPage = 4;  // the header and tag table fill blocks 0-3
  static constexpr size_t kMaxExpression = 220;
  static constexpr size_t kMaxTagName = 10;
  // A reserved header byte: the "being written" mark (KoralTable::SetBeingWritten).
  static constexpr uint64_t kBeingWrittenByte = 47;

  // Opens an existing file: kEngIndexDamaged for a header that cannot be
  // right; kEngIndexOutOfDate when its character order may not be the
  // table's language driver's (written by another program or for another
  // driver), so that we never insert into a tree ordered differently.
  static std::shared_ptr<MdxFile> Open(const std::string &fileName, const std::string &linuxPath, bool writable,
                                       const LanguageDriver &driver, std::shared_ptr<const FileCipher> cipher = nullptr);
  // Writes a new file without tags, replacing any file there.
  static std::shared_ptr<MdxFile> Create(const std::string &fileName, const std::string &linuxPath,
                                         const std::string &tableName, uint16_t blocksPerPage, bool production,
                                         const LanguageDriver &driver,
                                         std::shared_ptr<const FileCipher> cipher = nullptr);
  ~MdxFile();
  MdxFile(const MdxFile &) = delete;
  MdxFile &operator=(const MdxFile &) = delete;

  const std::string &FileName() const { return fileName_; }
  const std::string &LinuxPath() const { return linuxPath_; }
  bool Production() const { return production_; }
  uint16_t BlocksPerPage() const { return blocksPerPage_; }
  size_t PageSize() const { return size_t(blocksPerPage_) * kBlock; }
  size_t TagCount() const { return entries_.size(); }
  const std::shared_ptr<SharedFile> &Storage() const { return file_; }

  // Tag i of the tag table, and every tag in tag-table order. With
  // withoutHost a tag whose key expression or condition needs the host
  // opens with the key its header states and makes no keys (for a check
  // that reads the structure only).
  static std::shared_ptr<MdxTag> OpenTag(const std::shared_ptr<MdxFile> &file, size_t i, const DbfHeader &header,
                                         const LanguageDriver &driver, bool withoutHost = false);
  static std::vector<std::shared_ptr<MdxTag>> OpenTags(const std::shared_ptr<MdxFile> &file, const DbfHeader &header,
                                                       const LanguageDriver &driver);
  // A new empty tag (kEngIndexExists for a name in use, kEngBadTagName,
  // kEngBadIndexDescriptor when the table is full or a text too long).
  static std::shared_ptr<MdxTag> AddTag(const std::shared_ptr<MdxFile> &file, IndexDefinition definition,
                                        const DbfHeader &header, const LanguageDriver &driver);
  // Frees the tag's pages and removes it from the tag table.
  void DropTag(MdxTag &tag);

  void Flush(bool durable);
  // Forgets the cached blocks and re-reads the header and tag table after
  // another process's change.
  void Reload();
  // The file's own invariants (counts, free list, each tag's header
  // against its tag-table entry and its own key), as sentences.
  void Check(std::vector<std::string> &problems);

  // Pages for the tags' trees.
  uint32_t AllocatePage();
  void FreePage(uint32_t block);
  // A killed writer may have reused a listed page before the header that
  // took it off the list reached the file, so a repair cannot trust the
  // list: from StartRepair on, freed pages are not listed, and
  // FinishRepair lists every page that no tag's header or tree uses.
  void StartRepair();
  void FinishRepair();
  BlockCache::View ReadPage(uint32_t block);
  void WritePage(uint32_t block, const uint8_t *in);
  // The page to change in place (empty when it does not lie in one cached block).
  // The page a ReadPage lent, now to change in place (a null edit when the
  // view holds a copy).
  BlockCache::Edit BorrowPage(BlockCache::View &&page);
  // Whether a block number can start a tree page of this file.
  bool IsPage(uint32_t block) const;
  [[noreturn]] void Damaged(const std::string &why) const;

 private:
  struct TagEntry {
    uint32_t headerBlock = 0;
    std::string name;
    uint8_t format = 0;
    char type = 'C';
  };
  MdxFile() = default;
  void ReadHeader();
  void WriteHeader();
  void WriteTagTable();

  std::shared_ptr<SharedFile> file_;
  std::string fileName_, linuxPath_, tableName_, driverName_;
  uint16_t blocksPerPage_ = 2;
  bool production_ = false;
  uint32_t blocks_ = kFirstPage;  // blocks in the file: where the next new page starts
  uint32_t freeList_ = 0;         // first free page, 0 for none
  uint32_t freeCount_ = 0;
  bool repairing_ = false;
  uint8_t created_[3] = {};
  std::vector<TagEntry> entries_;
};

class MdxTag : public KoralIndex, private NodeStore {
 public:
  // Key format bits of a tag.
  static constexpr uint8_t kDescending = 0x08, kFieldKey = 0x10, kUnique = 0x40;

  MdxTag(std::shared_ptr<MdxFile> file, uint32_t headerBlock, IndexDefinition definition, const DbfHeader &header,
         const LanguageDriver &driver);
  // A tag that makes no keys, with the key its header states.
  MdxTag(std::shared_ptr<MdxFile> file, uint32_t headerBlock, IndexDefinition definition, const DbfHeader &header,
         const LanguageDriver &driver, KeyOrder stated);
  ~MdxTag() override;

  MdxFile &File() { return *file_; }
  uint32_t HeaderBlock() const { return headerBlock_; }
  uint8_t Format() const;
  char TypeLetter() const;
  void Flush(bool durable) override;
  std::shared_ptr<SharedFile> Storage() const override { return file_->Storage(); }
  void Reload() override;
  int Rank() const override { return file_->Production() ? 0 : 2; }
  uint64_t BeingWrittenByte() const override { return MdxFile::kBeingWrittenByte; }
  // Gives every node back to the file's free list (the tag becomes empty
  // without a root; a damaged tree's unreachable pages stay unused).
  void FreeNodes();
  void StartRepair() override { file_->StartRepair(); }
  void FinishRepair() override { file_->FinishRepair(); }

 private:
  friend class MdxFile;
  size_t ItemLength() const { return (size_t(order_.length) + 4 + 3) / 4 * 4; }
  void ReadTagHeader();
  void WriteTagHeader();

  // NodeStore
  uint32_t Root() const override { return root_; }
  void SetRoot(uint32_t page) override;
  void Read(uint32_t page, TreeNode &node) override;
  void Write(uint32_t page, const TreeNode &node) override;
  bool ViewBranch(uint32_t page, BranchView &view) override;
  bool EditLeaf(BranchView &page, LeafEdit &edit) override;
  void Relaid(LeafEdit &edit, size_t count) override;
  uint32_t Allocate() override;
  void Free(uint32_t page) override;
  size_t LeafCapacity() const override { return (file_->PageSize() - 12) / ItemLength(); }
  size_t BranchCapacity() const override { return LeafCapacity(); }
  void Clear() override;

  std::shared_ptr<MdxFile> file_;
  uint32_t headerBlock_;
  uint32_t root_ = 0;
  uint32_t nodes_ = 0;
  std::vector<uint8_t> written_;  // the page Write encodes, kept for the next
};
