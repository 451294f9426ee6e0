// The index operations on Koral table cursors: single-index files opened,
// created, closed and deleted; the controlling order; descriptions and
// order numbers; key extraction, seeks, comparisons and key ranges.
// Key expressions other than a field name go to the host's index
// callbacks. Multiple-index files are refused as not built yet. In shared
// use an index is read and changed under the table's index lock
// (KoralTable::IndexHold); building one needs exclusive use.
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/ndx_file.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/path_map.h"

namespace {

std::string BaseName(const std::string &name) {
  size_t slash = name.find_last_of("\\/:");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string Stem(const std::string &name) {
  std::string base = BaseName(name);
  return UpperAscii(base.substr(0, base.find('.')));
}

bool HasExtension(const std::string &name) { return BaseName(name).find('.') != std::string::npos; }

struct IndexFile {
  std::string windows, linux;
};

// The file an index name means: relative to the table's database, ".NDX"
// added when it has no extension.
IndexFile ResolveFile(TableCursor &c, const std::string &name, bool mustExist) {
  if (name.empty()) FailWith(kEngIndexNotFound, kContextIndex, name, "An index file name is required.");
  std::string file = HasExtension(name) ? name : name + ".NDX";
  std::string extension = UpperAscii(file.substr(file.find_last_of('.') + 1));
  if (extension == "MDX") FailWith(kEngNotApplicable, kContextIndex, file, "Multiple-index files: not implemented yet.");
  const std::string &directory = Engine().handles.As<Database>(c.database).directory;
  IndexFile f;
  f.windows = file.find(':') != std::string::npos || file.rfind("\\", 0) == 0 ? file : directory + "\\" + file;
  try {
    f.linux = LinuxFilePath(file, directory, mustExist);
  } catch (const EngineError &e) {
    if (e.code != kEngFileNotFound) throw;
    FailWith(kEngIndexNotFound, kContextFile, f.windows, "Index file " + f.windows + " does not exist.");
  }
  return f;
}

IndexDefinition DefinitionOf(const IndexFile &f) {
  IndexDefinition d;
  d.fileName = f.windows;
  d.linuxPath = f.linux;
  d.tagName = Stem(f.windows);
  return d;
}

// The open index a name and tag mean; null for neither (natural order).
std::shared_ptr<KoralIndex> Find(TableCursor &c, const std::string &name, const std::string &tag) {
  if (name.empty() && tag.empty()) return nullptr;
  std::shared_ptr<KoralIndex> found;
  for (auto &index : c.table->Indexes()) {
    const IndexDefinition &d = index->Definition();
    bool nameMatches = name.empty() || (HasExtension(name) ? strcasecmp(BaseName(name).c_str(), BaseName(d.fileName).c_str()) == 0
                                                           : Stem(name) == Stem(d.fileName));
    bool tagMatches = tag.empty() || strcasecmp(tag.c_str(), d.tagName.c_str()) == 0;
    if (!nameMatches || !tagMatches) continue;
    if (found) FailWith(kEngBadTagName, kContextIndex, tag.empty() ? name : tag, "The index name is ambiguous.");
    found = index;
  }
  if (!found) {
    if (!tag.empty() && !name.empty()) FailWith(kEngBadTagName, kContextIndex, tag, "No tag " + tag + " in " + name + ".");
    FailWith(kEngIndexNotFound, kContextIndex, name.empty() ? tag : name, "Index " + (name.empty() ? tag : name) + " is not open.");
  }
  return found;
}

uint16_t OrderNumber(TableCursor &c, const KoralIndex *index) {
  auto &open = c.table->Indexes();
  for (size_t i = 0; i < open.size(); ++i)
    if (open[i].get() == index) return uint16_t(i + 1);
  return 0;
}

void Describe(TableCursor &c, KoralIndex &index, EngineIndexDescription &out) {
  const IndexDefinition &d = index.Definition();
  out = EngineIndexDescription{};
  CopyText(out.indexName, d.fileName, sizeof out.indexName);
  CopyText(out.tagName, d.tagName, sizeof out.tagName);
  out.unique = d.unique;
  out.descending = d.descending;
  out.keyLength = index.KeyLength();
  out.keyType = d.keyType;
  out.orderNumber = OrderNumber(c, &index);
  out.expression = d.field < 0;
  if (d.field >= 0) {
    out.keyFieldCount = 1;
    out.keyFields[0] = uint16_t(d.field + 1);
  }
  CopyText(out.keyExpression, d.expression, sizeof out.keyExpression);
  out.blockSize = 1;
}

void RebuildIndex(TableCursor &c, KoralIndex &index) {
  KoralTable &t = *c.table;
  std::vector<uint8_t> record(t.Header().recordLength);
  index.Rebuild(t.RecordCount(), [&](uint32_t n) {
    t.ReadRecord(n, record.data());
    return record.data();
  }, SortMemory());
  index.Flush(false);
}

KoralIndex &CurrentOrder(TableCursor &c) {
  DropClosedOrder(c);
  if (!c.order) Fail(kEngIndexNotFound, "The cursor has no index order.");
  return *c.order;
}

void SetOrder(TableCursor &c, std::shared_ptr<KoralIndex> index, bool keepCurrent) {
  bool on = keepCurrent && c.crack == TableCursor::Crack::On;
  c.order = std::move(index);
  c.range = KeyRange{};
  c.positionVersion = UINT64_MAX;
  if (on)
    FollowRecord(c, c.record);
  else
    c.crack = TableCursor::Crack::BeforeFirst;
}

}  // namespace

ENGINE_API ENGResult EngineOpenIndex(ENGHandle cursor, const char *indexName, uint16_t) {
  return Guarded([&] {
    TableCursor &c = CursorOf(cursor);
    IndexFile f = ResolveFile(c, TextArgument(indexName), true);
    if (c.table->IndexOfFile(f.linux))
      FailWith(kEngIndexAlreadyOpen, kContextIndex, f.windows, "Index " + f.windows + " is already open.");
    KoralTable &t = *c.table;
    KoralTable::IndexHold hold(t, false, true);
    c.table->Indexes().push_back(NdxFile::Open(DefinitionOf(f), t.Header(), t.Driver(), !t.ReadOnly()));
  });
}

ENGINE_API ENGResult EngineCloseIndex(ENGHandle cursor, const char *indexName, uint16_t) {
  return Guarded([&] {
    TableCursor &c = CursorOf(cursor);
    std::shared_ptr<KoralIndex> index = Find(c, TextArgument(indexName), "");
    if (!index) Fail(kEngIndexNotFound);
    index->Flush(false);
    auto &open = c.table->Indexes();
    open.erase(std::find(open.begin(), open.end(), index));
    DropClosedOrder(c);
  });
}

ENGINE_API ENGResult EngineSwitchCursorIndex(ENGHandle cursor, const char *indexName, const char *tagName, uint16_t,
                                             uint16_t keepCurrent) {
  return Guarded([&] {
    TableCursor &c = CursorOf(cursor);
    SetOrder(c, Find(c, TextArgument(indexName), TextArgument(tagName)), keepCurrent != 0);
  });
}

ENGINE_API ENGResult EngineGetIndexDescription(ENGHandle cursor, uint16_t n, EngineIndexDescription *description) {
  return Guarded([&] {
    Require(description);
    TableCursor &c = CursorOf(cursor);
    auto &open = c.table->Indexes();
    if (n == 0) return Describe(c, CurrentOrder(c), *description);
    if (n > open.size()) Fail(kEngIndexNotFound, "No index " + std::to_string(n) + ".");
    Describe(c, *open[n - 1], *description);
  });
}

ENGINE_API ENGResult EngineOrdinal1067(ENGHandle cursor, EngineIndexDescription *descriptions) {
  return Guarded([&] {
    Require(descriptions);
    TableCursor &c = CursorOf(cursor);
    auto &open = c.table->Indexes();
    for (size_t i = 0; i < open.size(); ++i) Describe(c, *open[i], descriptions[i]);
  });
}

ENGINE_API ENGResult EngineOrdinal238(ENGHandle cursor, const char *indexName, const char *tagName, uint16_t,
                                      uint16_t *orderNumber) {
  return Guarded([&] {
    Require(orderNumber);
    TableCursor &c = CursorOf(cursor);
    std::string name = TextArgument(indexName), tag = TextArgument(tagName);
    DropClosedOrder(c);
    *orderNumber = name.empty() && tag.empty() ? OrderNumber(c, c.order.get()) : OrderNumber(c, Find(c, name, tag).get());
  });
}

ENGINE_API ENGResult EngineOrdinal237(ENGHandle cursor, uint16_t field, uint16_t) {
  return Guarded([&] {
    TableCursor &c = CursorOf(cursor);
    for (auto &index : c.table->Indexes())
      if (index->Definition().field >= 0 && index->Definition().field + 1 == field) return;
    Fail(kEngIndexNotFound);
  });
}

void AddIndexFile(TableCursor &c, const EngineIndexDescription &d) {
  std::string name(d.indexName, strnlen(d.indexName, sizeof d.indexName));
  std::string tag(d.tagName, strnlen(d.tagName, sizeof d.tagName));
  if (name.empty()) FailWith(kEngNotApplicable, kContextIndex, tag, "Multiple-index files: not implemented yet.");
  IndexFile f = ResolveFile(c, name, false);
  // Others may have the file open: it is made again only when nobody can.
  if (!c.table->Exclusive()) Fail(kEngExclusiveImpossible, "Building an index needs exclusive use.");
  if (c.readOnly) Fail(kEngTableReadOnly, "The cursor is read-only.");
  if (d.descending || d.subset || d.keyFieldCount > 1)
    Fail(kEngBadIndexDescriptor, "A single-index file holds one ascending key without a condition.");
  IndexDefinition def = DefinitionOf(f);
  def.unique = d.unique != 0;
  std::string expression(d.keyExpression, strnlen(d.keyExpression, sizeof d.keyExpression));
  if (expression.empty()) {
    const auto &fields = c.table->Header().fields;
    if (d.keyFieldCount != 1 || d.keyFields[0] == 0 || d.keyFields[0] > fields.size())
      Fail(kEngBadIndexDescriptor, "The index names no key field.");
    expression = fields[d.keyFields[0] - 1].name;
  }
  def.expression = expression;
  if (c.table->IndexOfFile(f.linux)) FailWith(kEngIndexExists, kContextIndex, f.windows, "Index " + f.windows + " is open.");
  KoralTable &t = *c.table;
  // A file that is not open is made again, as INDEX ON ... TO does (and as
  // an index of another order or key is rebuilt).
  std::shared_ptr<KoralIndex> index = NdxFile::Create(def, t.Header(), t.Driver(), true);
  RebuildIndex(c, *index);
  t.Indexes().push_back(index);
}

ENGINE_API ENGResult EngineAddIndex(ENGHandle, ENGHandle cursor, const char *table, const char *,
                                    const EngineIndexDescription *description, char *, uint16_t) {
  return Guarded([&] {
    Require(description);
    if (!cursor || !TextArgument(table).empty())
      Fail(kEngNotApplicable, "Adding an index to a table that is not open: not implemented yet.");
    AddIndexFile(CursorOf(cursor), *description);
  });
}

ENGINE_API ENGResult EngineDeleteIndex(ENGHandle, ENGHandle cursor, const char *table, const char *,
                                       const char *indexName, const char *, uint16_t, uint16_t) {
  return Guarded([&] {
    if (!cursor || !TextArgument(table).empty())
      Fail(kEngNotApplicable, "Deleting an index of a table that is not open: not implemented yet.");
    TableCursor &c = CursorOf(cursor);
    IndexFile f = ResolveFile(c, TextArgument(indexName), true);
    if (std::shared_ptr<KoralIndex> open = c.table->IndexOfFile(f.linux)) {
      auto &list = c.table->Indexes();
      list.erase(std::find(list.begin(), list.end(), open));
      DropClosedOrder(c);
    }
    if (::unlink(f.linux.c_str()) != 0) FailOs(errno, f.linux);
  });
}

ENGINE_API ENGResult EngineRegenerateAllIndexes(ENGHandle cursor) {
  return Guarded([&] {
    TableCursor &c = CursorOf(cursor);
    if (!c.table->Exclusive()) Fail(kEngExclusiveImpossible, "Rebuilding indexes needs exclusive use.");
    if (c.readOnly) Fail(kEngTableReadOnly, "The cursor is read-only.");
    for (auto &index : c.table->Indexes()) RebuildIndex(c, *index);
    c.positionVersion = UINT64_MAX;
  });
}

ENGINE_API ENGResult EngineExtractKeyFromRecord(ENGHandle cursor, const void *record, void *key) {
  return Guarded([&] {
    Require(record);
    Require(key);
    TableCursor &c = CursorOf(cursor);
    CurrentOrder(c).KeyOf(static_cast<const uint8_t *>(record), static_cast<uint8_t *>(key), c.record);
  });
}

ENGINE_API ENGResult EngineSetKeyRange(ENGHandle cursor, uint16_t keyIsRecord, uint16_t lowFields, uint16_t lowLength,
                                       const void *lowKey, uint16_t lowIncluded, uint16_t highFields,
                                       uint16_t highLength, const void *highKey, uint16_t highIncluded) {
  return Guarded([&] {
    TableCursor &c = CursorOf(cursor);
    CurrentOrder(c);
    KeyRange r;
    r.active = true;
    r.empty = !lowKey && !highKey && lowFields == 0 && highFields == 0;
    if (lowKey) r.low = CallerKey(c, keyIsRecord, lowLength, lowKey, r.lowPrefix), r.hasLow = true;
    if (highKey) r.high = CallerKey(c, keyIsRecord, highLength, highKey, r.highPrefix), r.hasHigh = true;
    r.lowIncluded = lowIncluded != 0;
    r.highIncluded = highIncluded != 0;
    c.range = std::move(r);
    c.crack = TableCursor::Crack::BeforeFirst;
  });
}

ENGINE_API ENGResult EngineResetKeyRange(ENGHandle cursor) {
  return Guarded([&] {
    TableCursor &c = CursorOf(cursor);
    c.range = KeyRange{};
  });
}

ENGINE_API ENGResult EnginePositionCursorOnKey(ENGHandle cursor, uint16_t mode, uint16_t keyIsRecord, uint16_t,
                                               uint16_t partialLength, const void *key) {
  return Guarded([&] {
    TableCursor &c = CursorOf(cursor);
    KoralIndex &index = CurrentOrder(c);
    size_t prefix;
    std::vector<uint8_t> target = CallerKey(c, keyIsRecord, partialLength, key, prefix);
    if (mode == 2) {
      if (!PositionBefore(c, target, prefix)) {
        c.crack = TableCursor::Crack::AfterLast;
        Fail(kEngEndOfCursor);
      }
      return;
    }
    // An equal key or nothing: the cursor stays where it was when none.
    TableCursor::Crack crack = c.crack;
    uint32_t record = c.record;
    std::vector<uint8_t> entry = c.entryKey;
    if (!PositionBefore(c, target, prefix) || index.Order().ComparePrefix(c.entryKey.data(), target.data(), prefix) != 0) {
      c.crack = crack, c.record = record, c.entryKey = entry, c.positionVersion = UINT64_MAX;
      Fail(kEngNoEqualKey);
    }
  });
}

ENGINE_API ENGResult EngineOrdinal254(ENGHandle cursor, uint16_t keyIsRecord, uint16_t, uint16_t length,
                                      const void *key, void *record) {
  return Guarded([&] {
    TableCursor &c = CursorOf(cursor);
    KoralIndex &index = CurrentOrder(c);
    size_t prefix;
    std::vector<uint8_t> target = CallerKey(c, keyIsRecord, length, key, prefix);
    if (!PositionBefore(c, target, prefix)) {
      c.crack = TableCursor::Crack::AfterLast;
      Fail(kEngRecordGone);
    }
    // The first visible record of the key; hidden deleted ones are passed.
    std::vector<uint8_t> bytes(c.table->Header().recordLength);
    for (;;) {
      if (index.Order().ComparePrefix(c.entryKey.data(), target.data(), prefix) != 0) {
        c.crack = TableCursor::Crack::Between;
        Fail(kEngRecordGone);
      }
      c.table->ReadRecord(c.record, bytes.data());
      if (c.showDeleted || bytes[0] != '*') break;
      c.crack = TableCursor::Crack::On;
      if (!OrderedStep(c, 1)) {
        c.crack = TableCursor::Crack::AfterLast;
        Fail(kEngRecordGone);
      }
    }
    c.crack = TableCursor::Crack::On;
    if (record) std::memcpy(record, bytes.data(), bytes.size());
  });
}

ENGINE_API ENGResult EngineOrdinal253(ENGHandle cursor, const void *key, uint16_t, uint16_t, uint16_t length,
                                      int16_t *comparison) {
  return Guarded([&] {
    Require(comparison);
    TableCursor &c = CursorOf(cursor);
    KoralIndex &index = CurrentOrder(c);
    if (c.crack != TableCursor::Crack::On) Fail(kEngRecordGone, "The cursor is not on a record.");
    size_t prefix;
    std::vector<uint8_t> target = CallerKey(c, false, length, key, prefix);
    std::vector<uint8_t> bytes(c.table->Header().recordLength);
    c.table->ReadRecord(c.record, bytes.data());
    std::vector<uint8_t> current = OrderKey(c, bytes.data());
    *comparison = int16_t(index.Order().ComparePrefix(current.data(), target.data(), prefix));
  });
}
