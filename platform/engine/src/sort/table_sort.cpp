// The sort behind SORT: each visible record becomes one element of the
// external sort (its normalised keys, its reading position, the record
// itself), and the merged elements are appended to a new table (memo values
// copied into its own memo file) or written back over the table. Nothing of
// the source changes until every record has been read and sorted.
#include "platform/engine/src/sort/table_sort.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/engine/include/corda/cursor_layer.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/koral/key_codec.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/language_driver.h"
#include "platform/engine/src/path_map.h"
#include "platform/engine/src/sort/run_sorter.h"
#include "platform/engine/src/sql/statement.h"

namespace {

constexpr int kSlotFetchNext = 2, kSlotMoveToBeginning = 10;
constexpr size_t kAppendBytes = 64 * 1024;

struct KeyPart {
  const DbfField *field;
  KeyOrder order;
  bool caseInsensitive;
};

// The element layout: [class][keys...][position, big-endian][record].
// Class 0 holds the records that are sorted; class 1 (in place only) the
// records the cursor does not show, which follow in their own order.
class ElementMaker {
 public:
  ElementMaker(const KoralTable &table, const std::vector<SortKey> &keys) : table_(table) {
    const DbfHeader &h = table.Header();
    for (const SortKey &k : keys) {
      if (k.field < 1 || k.field > h.fields.size())
        FailWith(kEngBadField, kContextField, std::to_string(k.field), "A sort key names no field of the table.");
      const DbfField &f = h.fields[k.field - 1];
      if (f.IsBlob()) FailWith(kEngBadField, kContextField, f.name, "A BLOB field cannot be a sort key.");
      KeyPart part{&f, FieldKeyOrder(f, &table.Driver()), k.caseInsensitive};
      part.order.descending = k.descending;
      keyBytes_ += part.order.NormalisedLength();
      parts_.push_back(part);
    }
    keyBytes_ += 1 + 4;
    element_ = keyBytes_ + h.recordLength;
    key_.resize(256);
    out_.resize(element_);
  }

  size_t Element() const { return element_; }
  size_t KeyBytes() const { return keyBytes_; }

  const uint8_t *Make(const uint8_t *record, uint32_t position, bool shown) {
    uint8_t *o = out_.data();
    *o++ = shown ? 0 : 1;
    for (const KeyPart &p : parts_) {
      if (shown) {
        MakeFieldKey(*p.field, p.order, table_.Driver(), record, key_.data());
        if (p.caseInsensitive && p.order.kind == KeyKind::Character)
          for (size_t i = 0; i < p.order.length; ++i) key_[i] = table_.Driver().Upper(key_[i]);
        p.order.Normalise(key_.data(), o);
      } else {
        std::memset(o, 0, p.order.NormalisedLength());
      }
      o += p.order.NormalisedLength();
    }
    for (int shift = 24; shift >= 0; shift -= 8) *o++ = uint8_t(position >> shift);
    std::memcpy(o, record, table_.Header().recordLength);
    return out_.data();
  }

 private:
  const KoralTable &table_;
  std::vector<KeyPart> parts_;
  size_t keyBytes_ = 0, element_ = 0;
  std::vector<uint8_t> key_, out_;
};

bool TableSortExists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A new table with the source's structure, level, language driver and memo
// block size. Removed again unless Keep() is called.
class NewTable {
 public:
  NewTable(KoralTable &source, const std::string &linuxPath) : path_(linuxPath) {
    if (TableSortExists(linuxPath)) FailWith(kEngTableExists, kContextTable, WindowsFileName(linuxPath));
    KoralCreateRequest r;
    r.linuxPath = linuxPath;
    r.header.level = source.Header().level;
    r.header.languageId = source.Header().languageId;
    r.header.fields = source.Header().fields;
    if (MemoFile *memo = source.Memo()) r.memoBlockSize = uint16_t(memo->BlockSize());
    bool blobs = source.Header().HasBlobs();
    if (blobs && TableSortExists(KoralTable::MemoPath(linuxPath)))
      FailWith(kEngFamilyFileExists, kContextFile, WindowsFileName(KoralTable::MemoPath(linuxPath)));
    created_ = true;
    try {
      KoralTable::Create(r);
      KoralOpenRequest open;
      open.linuxPath = linuxPath;
      open.windowsPath = WindowsFileName(linuxPath);
      open.exclusive = true;
      table_ = KoralTable::Open(open);
    } catch (...) {
      Remove();
      throw;
    }
  }
  ~NewTable() {
    if (created_) Remove();
  }
  KoralTable &Table() { return *table_; }
  void Keep() {
    table_->Flush(true);
    table_.reset();
    created_ = false;
  }

 private:
  void Remove() {
    table_.reset();
    ::unlink(KoralTable::MemoPath(path_).c_str());
    ::unlink(path_.c_str());
  }
  std::string path_;
  std::shared_ptr<KoralTable> table_;
  bool created_ = false;
};

// Appends records to the new table in large pieces, giving each memo value
// a copy of its own in the new memo file.
class Appender {
 public:
  Appender(KoralTable &source, KoralTable &target) : source_(source), target_(target) {
    length_ = target.Header().recordLength;
    for (const DbfField &f : target.Header().fields)
      if (f.IsBlob()) blobs_.push_back(&f);
  }
  void Add(const uint8_t *record) {
    size_t at = pending_.size();
    pending_.insert(pending_.end(), record, record + length_);
    for (const DbfField *f : blobs_) {
      uint32_t block = MemoPointer(*f, pending_.data() + at);
      if (!block) continue;
      std::vector<uint8_t> value;
      source_.WithMemo([&](MemoFile &m) { value = m.Read(block); });
      uint32_t copy = 0;
      target_.WithMemo([&](MemoFile &m) { copy = m.Write(0, value); });
      SetMemoPointer(*f, pending_.data() + at, copy);
    }
    if (pending_.size() >= kAppendBytes) Flush();
  }
  void Flush() {
    if (!pending_.empty()) target_.Append(pending_.data(), pending_.size() / length_);
    pending_.clear();
  }

 private:
  KoralTable &source_, &target_;
  size_t length_;
  std::vector<const DbfField *> blobs_;
  std::vector<uint8_t> pending_;
};

void TableSortCheck(ENGResult result) {
  if (result != kEngOk) Fail(result);
}

}  // namespace

void SortTable(const SortRequest &request) {
  TableCursor &cursor = CursorOf(request.source);
  KoralTable &table = *cursor.table;
  // Sorted copies and in-place sorts would see past the fields a user may
  // not see and write them out in the clear.
  if (table.Access()) Fail(kEngNoRight, "Protected tables are not sorted.");
  bool inPlace = request.targetLinux.empty();
  if (inPlace && (!table.Exclusive() || table.ReadOnly()))
    FailWith(kEngExclusiveImpossible, kContextTable, table.WindowsPath(),
             "Sorting a table in place needs it open exclusively.");
  ElementMaker maker(table, request.keys);
  RunSorter sorter(maker.Element(), maker.KeyBytes(), request.memoryBytes, request.scratchDirectory);
  Progress progress;

  // Every visible record, in the cursor's order, through its layers.
  std::vector<uint8_t> record(table.Header().recordLength);
  std::vector<bool> shown(inPlace ? table.RecordCount() + 1 : 0);
  TableSortCheck(EngineCallCursorSlot(request.source, kSlotMoveToBeginning));
  uint32_t read = 0;
  for (;;) {
    EngineRecordProperties properties{};
    ENGResult r = EngineCallCursorSlot(request.source, kSlotFetchNext, 0, record.data(), &properties);
    if (r == kEngEndOfCursor) break;
    TableSortCheck(r);
    sorter.Add(maker.Make(record.data(), ++read, true));
    if (inPlace && properties.recordNumber < shown.size()) shown[properties.recordNumber] = true;
    progress.Report("Sorting: " + std::to_string(read) + " records read");
  }
  // In place, the records the cursor hides keep their place after the others.
  for (uint32_t n = 1; n < shown.size(); ++n) {
    if (shown[n]) continue;
    table.ReadRecord(n, record.data());
    sorter.Add(maker.Make(record.data(), n, false));
  }

  size_t skip = maker.KeyBytes();
  if (inPlace) {
    table.Reorder([&]() -> const uint8_t * {
      const uint8_t *e = sorter.Next();
      return e ? e + skip : nullptr;
    });
    return;
  }
  NewTable target(table, request.targetLinux);
  Appender appender(table, target.Table());
  uint32_t written = 0;
  while (const uint8_t *e = sorter.Next()) {
    appender.Add(e + skip);
    progress.Report("Sorting: " + std::to_string(++written) + " of " + std::to_string(read) + " records written");
  }
  appender.Flush();
  target.Keep();
}
