// Whole-table maintenance of Koral tables: ZAP and PACK, and the index
// bookkeeping they share with index creation (engine order, the header's
// production flag). Both run in exclusive use only, and both bump the
// table's incarnation so that bookmarks taken before are refused.
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/file_registry.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/koral/koral_table.h"
#include "platform/engine/src/koral/mdx_file.h"
#include "platform/engine/src/security/table_access.h"

void KoralTable::AddIndex(std::shared_ptr<KoralIndex> index) {
  // An index file a killed writer left half written is rebuilt before use
  // (a repair of the whole family rebuilds every tag itself).
  if (!repairing_) RepairIndexIfLeft(*index);
  bool newFile = true;
  for (auto &open : indexes_) newFile &= open->Storage() != index->Storage();
  if (newFile && exclusive_ && !readOnly_ && index->Storage()->Writable()) {
    // The family is being written: a file joining it is marked too, or
    // waits for the mark with the others.
    uint8_t mark = 1;
    if (marked_) {
      index->Storage()->Cache().WriteThrough(index->BeingWrittenByte(), &mark, 1, true);
      markedPaths_.insert(index->Storage()->Path());
    }
    if (!armedFiles_.empty()) ArmFile(index->Storage());
  }
  auto at = indexes_.begin();
  while (at != indexes_.end() && (*at)->Rank() <= index->Rank()) ++at;
  indexes_.insert(at, std::move(index));
}

void KoralTable::SetProductionIndex(bool present) {
  RequireWritable();
  uint8_t flag = present ? 1 : 0;
  dbf_->Cache().Write(28, &flag, 1);
  header_.productionIndex = flag;
  Publish();
}

namespace {

std::string WithExtension(const std::string &path, const char *upper, const char *lower) {
  size_t dot = path.find_last_of("./\\");
  bool has = dot != std::string::npos && path[dot] == '.';
  std::string base = has ? path.substr(0, dot) : path;
  bool small = has && dot + 1 < path.size() && std::islower(uint8_t(path[dot + 1]));
  return base + (small ? lower : upper);
}

}  // namespace

std::string KoralTable::ProductionIndexPath() const {
  std::string path = WithExtension(dbf_->Path(), ".MDX", ".mdx");
  // An existing file of the other case is the table's too.
  std::string other = WithExtension(dbf_->Path(), ".mdx", ".MDX");
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 && ::stat(other.c_str(), &st) == 0) return other;
  return path;
}

std::string KoralTable::ProductionIndexName() const { return WithExtension(windowsPath_, ".MDX", ".MDX"); }

void KoralTable::OpenProductionIndex() {
  if (!header_.productionIndex) return;
  IndexHold hold(*this, false, true);
  std::string path = ProductionIndexPath(), name = ProductionIndexName();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    FailWith(kEngIndexNotFound, kContextFile, name, "The production index " + name + " is missing.");
  auto file = MdxFile::Open(name, path, !readOnly_, *driver_, IndexCipher(true));
  for (auto &tag : MdxFile::OpenTags(file, header_, *driver_)) AddIndex(tag);
}

void KoralTable::RebuildIndexes() {
  std::vector<uint8_t> record(header_.recordLength);
  uint32_t count = RecordCount();
  for (auto &index : indexes_) {
    index->Rebuild(count, [&](uint32_t n) {
      ReadRecord(n, record.data());
      return record.data();
    }, SortMemory());
    index->Flush(false);
  }
}

void KoralTable::Zap() {
  RequireWritable();
  if (access_ && !access_->MayDelete()) Fail(kEngNoRight, "The user may not delete records of this table.");
  if (!exclusive_) Fail(kEngExclusiveImpossible, "Emptying a table needs exclusive use.");
  if (changeLog_) Fail(kEngNotApplicable, "A table cannot be emptied inside a transaction.");
  RewriteInScratch("Emptying", true, [&] {
    Changed();
    dbf_->Cache().Truncate(header_.headerLength);
    SetCount(0);
    if (memo_) {
      // A fresh header: nothing of the old file's free list or values survives.
      uint8_t name[8] = {};
      memoFile_->Cache().Read(8, name, sizeof name);
      std::string table(reinterpret_cast<const char *>(name), strnlen(reinterpret_cast<const char *>(name), sizeof name));
      std::vector<uint8_t> fresh = MemoFile::NewHeader(memo_->Style(), uint16_t(memo_->BlockSize()), table);
      memoFile_->Cache().Truncate(0);
      memoFile_->Cache().Write(0, fresh.data(), fresh.size());
      memo_ = std::make_unique<MemoFile>(memoFile_, memo_->Style());
    }
    RebuildIndexes();
    ++incarnation_;
  });
}

void KoralTable::Pack() {
  RequireWritable();
  if (access_ && !access_->MayDelete()) Fail(kEngNoRight, "The user may not delete records of this table.");
  if (!exclusive_) Fail(kEngExclusiveImpossible, "Packing a table needs exclusive use.");
  if (changeLog_) Fail(kEngNotApplicable, "A table cannot be packed inside a transaction.");
  RewriteInScratch("Packing", false, [&] {
    uint32_t count = RecordCount();
    std::vector<uint8_t> record(header_.recordLength);
    // The live BLOB values first: the memo file is rewritten with them only.
    std::vector<std::vector<std::vector<uint8_t>>> values;
    std::vector<const DbfField *> blobs;
    for (const DbfField &f : header_.fields)
      if (f.IsBlob()) blobs.push_back(&f);
    if (memo_) {
      for (uint32_t n = 1; n <= count; ++n) {
        ReadRecord(n, record.data());
        if (record[0] == '*') continue;
        values.emplace_back();
        for (const DbfField *f : blobs) values.back().push_back(memo_->Read(MemoPointer(*f, record.data())));
      }
      memo_->Reset();
    }
    Changed();
    uint32_t kept = 0;
    for (uint32_t n = 1; n <= count; ++n) {
      ReadRecord(n, record.data());
      if (record[0] == '*') continue;
      if (memo_)
        for (size_t i = 0; i < blobs.size(); ++i)
          SetMemoPointer(*blobs[i], record.data(), memo_->Write(0, values[kept][i]));
      ++kept;
      dbf_->Cache().Write(RecordOffset(kept), record.data(), header_.recordLength);
    }
    SetCount(kept);
    dbf_->Cache().Truncate(RecordOffset(kept + 1) + 1);
    RebuildIndexes();
    ++incarnation_;
  });
}

void KoralTable::Reorder(const std::function<const uint8_t *()> &next) {
  RequireWritable();
  if (!exclusive_) Fail(kEngExclusiveImpossible, "Sorting a table in place needs exclusive use.");
  if (changeLog_) Fail(kEngNotApplicable, "A table cannot be sorted in place inside a transaction.");
  RewriteInScratch("Sorting", false, [&] {
    Changed();
    uint32_t count = RecordCount();
    for (uint32_t n = 1; n <= count; ++n) {
      const uint8_t *record = next();
      if (!record) Fail(kEngRecordGone, "The new order has fewer records than the table.");
      dbf_->Cache().Write(RecordOffset(n), record, header_.recordLength);
    }
    RebuildIndexes();
    ++incarnation_;
  });
}
