// Single-index files (.ndx): 512-byte pages, page 0 the header (root page,
// pages in the file, key length, keys per page, key type, item length,
// unique flag, key expression), the others nodes of a count and items
// {u32 child page, u32 record number, key}; a branch's items hold one child
// more than keys. Pages freed by deletes stay unused until a rebuild: the
// format has no free list.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/src/koral/koral_index.h"

class FileCipher;
class SharedFile;

class NdxFile : public KoralIndex, private NodeStore {
 public:
  static constexpr size_t kPageSize = 512;
  static constexpr size_t kMaxExpression = 220;

  // Opens an existing file: kEngIndexDamaged for a header that cannot be
  // right, kEngIndexOutOfDate when its key no longer fits the table's field.
  // With withoutHost a file whose key expression needs the host opens with
  // the key its header states and makes no keys (for a check that reads the
  // structure only).
  static std::unique_ptr<NdxFile> Open(IndexDefinition definition, const DbfHeader &header,
                                       const LanguageDriver &driver, bool writable,
                                       std::shared_ptr<const FileCipher> cipher = nullptr, bool withoutHost = false);
  // Writes a new file (kEngIndexExists unless overwriting) with an empty tree.
  static std::unique_ptr<NdxFile> Create(IndexDefinition definition, const DbfHeader &header,
                                         const LanguageDriver &driver, bool overwrite,
                                         std::shared_ptr<const FileCipher> cipher = nullptr);
  ~NdxFile() override;

  void Flush(bool durable) override;
  std::shared_ptr<SharedFile> Storage() const override { return file_; }
  void Reload() override;
  int Rank() const override { return 1; }
  uint64_t BeingWrittenByte() const override { return kBeingWrittenByte; }
  static constexpr uint64_t kBeingWrittenByte = 22;

 private:
  NdxFile(IndexDefinition definition, const DbfHeader &header, const LanguageDriver &driver);
  NdxFile(IndexDefinition definition, const DbfHeader &header, const LanguageDriver &driver, KeyOrder stated);
  void WriteHeader();
  size_t ItemLength() const { return (size_t(order_.length) + 3) / 4 * 4 + 8; }

  // NodeStore
  uint32_t Root() const override { return root_; }
  void SetRoot(uint32_t page) override;
  void Read(uint32_t page, TreeNode &node) override;
  void Write(uint32_t page, const TreeNode &node) override;
  uint32_t Allocate() override;
  void Free(uint32_t) override {}
  size_t LeafCapacity() const override { return (kPageSize - 4) / ItemLength(); }
  size_t BranchCapacity() const override { return (kPageSize - 8) / ItemLength(); }
  void Clear() override;

  std::shared_ptr<SharedFile> file_;
  uint32_t root_ = 1;
  uint32_t pages_ = 2;  // pages in the file: the next one to allocate
};
