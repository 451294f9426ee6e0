// The index operations on Koral table cursors: single-index files opened,
// created, closed and deleted; the controlling order; descriptions and
// order numbers; key extraction, seeks, comparisons and key ranges.
// Key expressions other than a field name go to the host's index
// callbacks. Tags of multiple-index files are created, dropped, opened and
// closed with their file. In shared use an index is read and changed under
// the table's index lock (KoralTable::IndexHold); a tag, which every user of
// the table keeps up to date, is built or dropped in exclusive use only, a
// single-index file in shared use under the table lock.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>

#include <cstring>
#include <string>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/sql/row_cursor.h"
#include "platform/engine/src/sql/server_driver.h"
#include "platform/engine/src/cursor/filter_layer.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/error_state.h"
#include "platform/engine/src/index_operations.h"
#include "platform/engine/src/language_driver.h"
#include "platform/engine/src/lock_family.h"
#include "platform/engine/src/koral/mdx_file.h"
#include "platform/engine/src/koral/ndx_file.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/paradox/paradox_indexes.h"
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

bool IsMultiple(const std::string &name) {
  return HasExtension(name) && UpperAscii(name.substr(name.find_last_of('.') + 1)) == "MDX";
}

struct IndexFile {
  std::string windows, linux;
};

// The file an index name means: relative to the table's database, ".NDX"
// added when it has no extension.
IndexFile ResolveFile(TableCursor &c, const std::string &name, bool mustExist) {
  if (name.empty()) FailWith(kEngIndexNotFound, kContextIndex, name, "An index file name is required.");
  std::string file = HasExtension(name) ? name : name + ".NDX";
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

// Others may have the table's index files open: they are made or dropped
// only when nobody can.
void RequireExclusive(TableCursor &c) {
  if (!c.table->Exclusive()) Fail(kEngExclusiveImpossible, "Building or dropping an index needs exclusive use.");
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
  // Tag names are kept in the table's set: its letters match in either case.
  const LanguageDriver &driver = c.table->Driver();
  std::shared_ptr<KoralIndex> found;
  for (auto &index : c.table->Indexes()) {
    const IndexDefinition &d = index->Definition();
    bool nameMatches = name.empty() || (HasExtension(name) ? strcasecmp(BaseName(name).c_str(), BaseName(d.fileName).c_str()) == 0
                                                           : Stem(name) == Stem(d.fileName));
    bool tagMatches = tag.empty() || driver.UpperText(tag) == driver.UpperText(d.tagName);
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
  CopyText(out.condition, d.condition, sizeof out.condition);
  out.subset = !d.condition.empty();
  out.descending = d.descending;
  out.blockSize = 1;
  if (auto *tag = dynamic_cast<MdxTag *>(&index)) {
    out.maintained = 1;
    out.blockSize = tag->File().BlocksPerPage();
  }
}

// The multiple-index file a tag goes into: open already, opened, or made
// (the production file is made with the configured page size and marked
// in the table's header).
std::shared_ptr<MdxFile> TagFile(TableCursor &c, const IndexFile &f) {
  KoralTable &t = *c.table;
  if (auto open = std::dynamic_pointer_cast<MdxTag>(t.IndexOfFile(f.linux))) return open->File().shared_from_this();
  bool production = strcasecmp(f.linux.c_str(), t.ProductionIndexPath().c_str()) == 0;
  struct stat st;
  if (!production && ::stat(f.linux.c_str(), &st) == 0) {
    auto file = MdxFile::Open(f.windows, f.linux, true, t.Driver(), t.IndexCipher(true));
    for (auto &tag : MdxFile::OpenTags(file, t.Header(), t.Driver())) t.AddIndex(tag);
    return file;
  }
  std::string configured = Engine().configuration.Value("DRIVERS\\KORAL\\TABLE CREATE", "MDX BLOCK SIZE");
  long bytes = configured.empty() ? 1024 : std::atol(configured.c_str());
  if (bytes < 1024 || bytes % 512) Fail(kEngBadIndexDescriptor, "MDX BLOCK SIZE is a multiple of 512 from 1024 on.");
  std::string base = Stem(t.WindowsPath());
  auto file = MdxFile::Create(f.windows, f.linux, base, uint16_t(bytes / 512), production, t.Driver(),
                              t.IndexCipher(true));
  if (production) t.SetProductionIndex(true);
  return file;
}

void RebuildIndex(TableCursor &c, KoralIndex &index, const RecordAdmits &admits = nullptr) {
  KoralTable &t = *c.table;
  std::vector<uint8_t> record(t.Header().recordLength);
  index.Rebuild(t.RecordCount(), [&](uint32_t n) {
    t.ReadRecord(n, record.data());
    return record.data();
  }, SortMemory(), admits);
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

// A multiple-index file left without tags is deleted (and the table's
// header no longer names a production index).
void RemoveIfEmpty(TableCursor &c, std::shared_ptr<MdxFile> file) {
  if (file->TagCount() != 0) return;
  if (file->Production()) c.table->SetProductionIndex(false);
  std::string path = file->LinuxPath();
  file.reset();
  if (::unlink(path.c_str()) != 0) FailOs(errno, path);
}

// Removes a tag from the table and its file.
void DropTag(TableCursor &c, const std::shared_ptr<MdxTag> &tag) {
  auto &list = c.table->Indexes();
  list.erase(std::find(list.begin(), list.end(), tag));
  DropClosedOrder(c);
  std::shared_ptr<MdxFile> file = tag->File().shared_from_this();
  file->DropTag(*tag);
  RemoveIfEmpty(c, std::move(file));
}

}  // namespace

void OpenIndexFile(TableCursor &c, const std::string &name) {
  IndexFile f = ResolveFile(c, name, true);
  if (c.table->IndexOfFile(f.linux))
    FailWith(kEngIndexAlreadyOpen, kContextIndex, f.windows, "Index " + f.windows + " is already open.");
  KoralTable &t = *c.table;
  KoralTable::IndexHold hold(t, false, true);
  if (IsMultiple(f.windows)) {
    auto file = MdxFile::Open(f.windows, f.linux, !t.ReadOnly(), t.Driver(), t.IndexCipher(true));
    for (auto &tag : MdxFile::OpenTags(file, t.Header(), t.Driver())) t.AddIndex(tag);
    return;
  }
  t.AddIndex(NdxFile::Open(DefinitionOf(f), t.Header(), t.Driver(), !t.ReadOnly(), t.IndexCipher(false)));
}

void SwitchOrder(TableCursor &c, const std::string &name, const std::string &tag, bool keepCurrent) {
  SetOrder(c, Find(c, name, tag), keepCurrent);
}

ENGINE_API ENGResult EngineOpenIndex(ENGHandle cursor, const char *indexName, uint16_t) {
  return Guarded([&] {
    TableCursor &c = CursorOf(cursor);
    OpenIndexFile(c, TextArgument(indexName));
    // An index file a killed writer left half written was rebuilt: said, not failed.
    std::string repaired = c.table->TakeRepairNote();
    if (!repaired.empty())
      CurrentErrors().Record(EngineError{kEngOk, {{kContextIndex, TextArgument(indexName)}}, repaired, {}});
  });
}

ENGINE_API ENGResult EngineCloseIndex(ENGHandle cursor, const char *indexName, uint16_t) {
  return Guarded([&] {
    TableCursor &c = CursorOf(cursor);
    std::string name = TextArgument(indexName);
    if (IsMultiple(name)) {
      IndexFile f = ResolveFile(c, name, true);
      auto tag = std::dynamic_pointer_cast<MdxTag>(c.table->IndexOfFile(f.linux));
      if (!tag) FailWith(kEngIndexNotFound, kContextIndex, name, "Index " + name + " is not open.");
      if (tag->File().Production()) Fail(kEngNotApplicable, "The production index stays open with its table.");
      tag->Flush(false);
      auto &open = c.table->Indexes();
      open.erase(std::remove_if(open.begin(), open.end(),
                                [&](const std::shared_ptr<KoralIndex> &i) { return i->Definition().linuxPath == f.linux; }),
                 open.end());
      DropClosedOrder(c);
      return;
    }
    std::shared_ptr<KoralIndex> index = Find(c, name, "");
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
    if (IsParadoxCursor(cursor))
      return ParadoxSwitchOrder(ParadoxCursorOf(cursor), TextArgument(indexName), TextArgument(tagName), keepCurrent != 0);
    SwitchOrder(CursorOf(cursor), TextArgument(indexName), TextArgument(tagName), keepCurrent != 0);
  });
}

ENGINE_API ENGResult EngineGetIndexDescription(ENGHandle cursor, uint16_t n, EngineIndexDescription *description) {
  return Guarded([&] {
    Require(description);
    if (IsParadoxCursor(cursor)) return ParadoxDescribeIndex(ParadoxCursorOf(cursor), n, *description);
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
    if (IsParadoxCursor(cursor)) {
      ParadoxCursor &p = ParadoxCursorOf(cursor);
      for (uint16_t i = 1; i <= ParadoxIndexCount(p); ++i) ParadoxDescribeIndex(p, i, descriptions[i - 1]);
      return;
    }
    TableCursor &c = CursorOf(cursor);
    auto &open = c.table->Indexes();
    for (size_t i = 0; i < open.size(); ++i) Describe(c, *open[i], descriptions[i]);
  });
}

ENGINE_API ENGResult EngineOrdinal238(ENGHandle cursor, const char *indexName, const char *tagName, uint16_t,
                                      uint16_t *orderNumber) {
  return Guarded([&] {
    Require(orderNumber);
    std::string name = TextArgument(indexName), tag = TextArgument(tagName);
    if (IsParadoxCursor(cursor)) return void(*orderNumber = ParadoxOrderNumber(ParadoxCursorOf(cursor), name, tag));
    TableCursor &c = CursorOf(cursor);
    DropClosedOrder(c);
    *orderNumber = name.empty() && tag.empty() ? OrderNumber(c, c.order.get()) : OrderNumber(c, Find(c, name, tag).get());
  });
}

ENGINE_API ENGResult EngineOrdinal237(ENGHandle cursor, uint16_t field, uint16_t) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) {
      if (!ParadoxFieldIndexed(ParadoxCursorOf(cursor), field)) Fail(kEngIndexNotFound);
      return;
    }
    TableCursor &c = CursorOf(cursor);
    for (auto &index : c.table->Indexes())
      if (index->Definition().field >= 0 && index->Definition().field + 1 == field) return;
    Fail(kEngIndexNotFound);
  });
}

namespace {

// Runs body on the cursor given, or on a cursor of the named table opened
// exclusively for the call (with its production index).
void OnTable(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType,
             const std::function<void(TableCursor &)> &body) {
  if (cursor) return body(CursorOf(cursor));
  if (TextArgument(table).empty()) Fail(kEngNotApplicable, "A cursor or a table name is required.");
  ENGHandle own = 0;
  if (ENGResult r = EngineOpenTableCursor(database, table, driverType, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &own))
    Fail(r);
  try {
    body(CursorOf(own));
  } catch (...) {
    CloseTableCursor(own);
    throw;
  }
  CloseTableCursor(own);
}

void AddTag(TableCursor &c, const IndexFile &f, IndexDefinition def, const RecordAdmits &admits) {
  KoralTable &t = *c.table;
  // A level-3 table takes a production index as it is (its version byte
  // kept, so that other readers still know it); with memo fields it must be
  // raised to a later level first, which is not done here.
  if (t.Header().level == 3 && t.Header().HasBlobs())
    Fail(kEngNotApplicable, "A level-3 table with memo fields takes tags only once it is raised to level 5.");
  std::shared_ptr<MdxFile> file = TagFile(c, f);
  std::shared_ptr<MdxTag> tag;
  try {
    tag = MdxFile::AddTag(file, std::move(def), t.Header(), t.Driver());
  } catch (...) {
    RemoveIfEmpty(c, std::move(file));
    throw;
  }
  t.AddIndex(tag);
  try {
    RebuildIndex(c, *tag, admits);
  } catch (...) {
    DropTag(c, tag);  // a tag whose keys could not be made is not left behind
    throw;
  }
}

}  // namespace

void AddIndexFile(TableCursor &c, const EngineIndexDescription &d, const RecordAdmits &admits) {
  std::string name(d.indexName, strnlen(d.indexName, sizeof d.indexName));
  std::string tag(d.tagName, strnlen(d.tagName, sizeof d.tagName));
  bool isTag = !tag.empty() && (name.empty() || !HasExtension(name) || IsMultiple(name));
  if (tag.empty() && name.empty()) Fail(kEngBadIndexDescriptor, "An index needs a file or a tag name.");
  if (isTag) RequireExclusive(c);
  else if (!c.table->Exclusive() && !c.table->Locks().TableLocked())
    Fail(kEngNotLocked, "A single-index file is built in shared use under the table lock.");
  if (c.readOnly) Fail(kEngTableReadOnly, "The cursor is read-only.");
  IndexFile f;
  if (isTag)
    f = name.empty() ? IndexFile{c.table->ProductionIndexName(), c.table->ProductionIndexPath()}
                     : ResolveFile(c, HasExtension(name) ? name : name + ".MDX", false);
  else
    f = ResolveFile(c, name, false);
  if (d.keyFieldCount > 1) Fail(kEngBadIndexDescriptor, "A Koral index has one key.");
  if (!isTag && (d.descending || d.subset))
    Fail(kEngBadIndexDescriptor, "A single-index file holds one ascending key without a condition.");
  IndexDefinition def = DefinitionOf(f);
  def.unique = d.unique != 0;
  def.descending = d.descending != 0;
  std::string expression(d.keyExpression, strnlen(d.keyExpression, sizeof d.keyExpression));
  if (expression.empty()) {
    const auto &fields = c.table->Header().fields;
    if (d.keyFieldCount != 1 || d.keyFields[0] == 0 || d.keyFields[0] > fields.size())
      Fail(kEngBadIndexDescriptor, "The index names no key field.");
    expression = fields[d.keyFields[0] - 1].name;
  }
  def.expression = expression;
  if (d.subset) def.condition.assign(d.condition, strnlen(d.condition, sizeof d.condition));
  if (isTag) {
    def.tagName = tag;
    return AddTag(c, f, std::move(def), admits);
  }
  if (c.table->IndexOfFile(f.linux)) FailWith(kEngIndexExists, kContextIndex, f.windows, "Index " + f.windows + " is open.");
  KoralTable &t = *c.table;
  // A file that is not open is made again, as INDEX ON ... TO does (and as
  // an index of another order or key is rebuilt). In shared use another
  // program may still read the old file: the new one is a new file, so
  // that the old one's readers never see it half made.
  if (!t.Exclusive() && ::unlink(f.linux.c_str()) != 0 && errno != ENOENT) FailOs(errno, f.linux);
  std::shared_ptr<KoralIndex> index = NdxFile::Create(def, t.Header(), t.Driver(), true, t.IndexCipher(false));
  RebuildIndex(c, *index, admits);
  t.AddIndex(index);
}

ENGINE_API ENGResult EngineAddIndex(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType,
                                    const EngineIndexDescription *description, char *keyViolationTable, uint16_t) {
  return Guarded([&] {
    Require(description);
    if (IsParadoxCursor(cursor)) return ParadoxAddIndex(ParadoxCursorOf(cursor), *description, keyViolationTable);
    if (cursor && IsRowCursor(cursor)) {
      RowCursor &rows = RowCursorOf(cursor);
      if (rows.answer) Fail(kEngNotApplicable, "A statement's answer has no indexes of its own.");
      return ServerOf(rows.database).CreateIndex(rows, *description);
    }
    if (!cursor && IsParadoxTableName(TextArgument(table), TextArgument(driverType)))
      return OnParadoxTable(database, table, driverType,
                            [&](ParadoxCursor &c) { ParadoxAddIndex(c, *description, keyViolationTable); });
    // An index made on a cursor takes the records its active record
    // filters accept (a command's scope limits the build through them).
    FilterSet *filters = cursor ? ActiveFilters(cursor) : nullptr;
    RecordAdmits admits;
    if (filters)
      admits = [filters](const uint8_t *record, uint32_t n) {
        return filters->Judge(record, n) == FilterSet::Verdict::Accept;
      };
    // A new index is a moment the sync policy counts, as a close is: it
    // reaches the disk now, not at a close that may find nothing changed.
    OnTable(database, cursor, table, driverType, [&](TableCursor &c) {
      AddIndexFile(c, *description, admits);
      c.table->Flush(true);
    });
    if (filters && filters->TakeFailure())
      Fail(kEngCallbackFailed, "A record filter's callback failed while the index was built.");
  });
}

ENGINE_API ENGResult EngineDeleteIndex(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType,
                                       const char *indexName, const char *tagName, uint16_t, uint16_t) {
  return Guarded([&] {
    std::string name = TextArgument(indexName), tag = TextArgument(tagName);
    if (IsParadoxCursor(cursor)) return ParadoxDeleteIndex(ParadoxCursorOf(cursor), name, tag);
    if (!cursor && IsParadoxTableName(TextArgument(table), TextArgument(driverType)))
      return OnParadoxTable(database, table, driverType, [&](ParadoxCursor &c) { ParadoxDeleteIndex(c, name, tag); });
    OnTable(database, cursor, table, driverType, [&](TableCursor &c) {
      if (!tag.empty()) {
        RequireExclusive(c);
        if (c.readOnly) Fail(kEngTableReadOnly, "The cursor is read-only.");
        auto found = std::dynamic_pointer_cast<MdxTag>(Find(c, name, tag));
        if (!found) FailWith(kEngIndexNotFound, kContextIndex, tag, "No tag " + tag + " is open.");
        return DropTag(c, found);
      }
      IndexFile f = ResolveFile(c, name, true);
      if (std::shared_ptr<KoralIndex> open = c.table->IndexOfFile(f.linux)) {
        if (dynamic_cast<MdxTag *>(open.get())) Fail(kEngBadTagName, "Name the tag to delete from " + f.windows + ".");
        auto &list = c.table->Indexes();
        list.erase(std::find(list.begin(), list.end(), open));
        DropClosedOrder(c);
      }
      if (::unlink(f.linux.c_str()) != 0) FailOs(errno, f.linux);
    });
  });
}

ENGINE_API ENGResult EnginePackTable(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType,
                                     uint16_t) {
  return Guarded([&] {
    auto packParadox = [](ParadoxCursor &c) {
      if (c.readOnly) Fail(kEngTableReadOnly, "The cursor is read-only.");
      c.table->Pack();
      c.crack = ParadoxCursor::Crack::BeforeFirst;
    };
    if (IsParadoxCursor(cursor)) return packParadox(ParadoxCursorOf(cursor));
    if (!cursor && IsParadoxTableName(TextArgument(table), TextArgument(driverType)))
      return OnParadoxTable(database, table, driverType, packParadox);
    OnTable(database, cursor, table, driverType, [&](TableCursor &c) {
      if (c.readOnly) Fail(kEngTableReadOnly, "The cursor is read-only.");
      c.table->Pack();
      c.crack = TableCursor::Crack::BeforeFirst;
      c.positionVersion = UINT64_MAX;
    });
  });
}

ENGINE_API ENGResult EngineEmptyTable(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType) {
  return Guarded([&] {
    if (!cursor && IsServerDatabase(database)) return ServerOf(database).EmptyTable(TextArgument(table));
    OnTable(database, cursor, table, driverType, [&](TableCursor &c) {
      if (c.readOnly) Fail(kEngTableReadOnly, "The cursor is read-only.");
      c.table->Zap();
      c.crack = TableCursor::Crack::BeforeFirst;
      c.blobs.clear();
      c.positionVersion = UINT64_MAX;
    });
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
    if (IsParadoxCursor(cursor))
      return ParadoxExtractKey(ParadoxCursorOf(cursor), static_cast<const uint8_t *>(record), static_cast<uint8_t *>(key));
    TableCursor &c = CursorOf(cursor);
    CurrentOrder(c).KeyOf(static_cast<const uint8_t *>(record), static_cast<uint8_t *>(key), c.record);
  });
}

ENGINE_API ENGResult EngineSetKeyRange(ENGHandle cursor, uint16_t keyIsRecord, uint16_t lowFields, uint16_t lowLength,
                                       const void *lowKey, uint16_t lowIncluded, uint16_t highFields,
                                       uint16_t highLength, const void *highKey, uint16_t highIncluded) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor))
      return ParadoxSetKeyRange(ParadoxCursorOf(cursor), keyIsRecord != 0, lowFields, lowLength, lowKey,
                                lowIncluded != 0, highFields, highLength, highKey, highIncluded != 0);
    TableCursor &c = CursorOf(cursor);
    CurrentOrder(c);
    KeyRange r;
    r.active = true;
    r.empty = !lowKey && !highKey && lowFields == 0 && highFields == 0;
    if (lowKey) r.low = CallerKey(c, keyIsRecord, lowFields, lowLength, lowKey, r.lowPrefix), r.hasLow = true;
    if (highKey) r.high = CallerKey(c, keyIsRecord, highFields, highLength, highKey, r.highPrefix), r.hasHigh = true;
    r.lowIncluded = lowIncluded != 0;
    r.highIncluded = highIncluded != 0;
    c.range = std::move(r);
    c.crack = TableCursor::Crack::BeforeFirst;
  });
}

ENGINE_API ENGResult EngineResetKeyRange(ENGHandle cursor) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) {
      ParadoxCursorOf(cursor).range = ParadoxKeyRange{};
      return;
    }
    TableCursor &c = CursorOf(cursor);
    c.range = KeyRange{};
  });
}

ENGINE_API ENGResult EnginePositionCursorOnKey(ENGHandle cursor, uint16_t mode, uint16_t keyIsRecord, uint16_t fields,
                                               uint16_t partialLength, const void *key) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor))
      return ParadoxPositionOnKey(ParadoxCursorOf(cursor), mode, keyIsRecord != 0, fields, partialLength, key);
    TableCursor &c = CursorOf(cursor);
    KoralIndex &index = CurrentOrder(c);
    size_t prefix;
    std::vector<uint8_t> target = CallerKey(c, keyIsRecord, fields, partialLength, key, prefix);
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

ENGINE_API ENGResult EngineOrdinal254(ENGHandle cursor, uint16_t keyIsRecord, uint16_t fields, uint16_t length,
                                      const void *key, void *record) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor))
      return ParadoxSeekKey(ParadoxCursorOf(cursor), keyIsRecord != 0, fields, length, key, record);
    TableCursor &c = CursorOf(cursor);
    KoralIndex &index = CurrentOrder(c);
    size_t prefix;
    std::vector<uint8_t> target = CallerKey(c, keyIsRecord, fields, length, key, prefix);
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
    if (record) {
      std::memcpy(record, bytes.data(), bytes.size());
      c.table->Present(static_cast<uint8_t *>(record));
    }
  });
}

ENGINE_API ENGResult EngineOrdinal253(ENGHandle cursor, const void *key, uint16_t, uint16_t fields, uint16_t length,
                                      int16_t *comparison) {
  return Guarded([&] {
    Require(comparison);
    if (IsParadoxCursor(cursor)) return void(*comparison = ParadoxCompareKey(ParadoxCursorOf(cursor), key, fields, length));
    TableCursor &c = CursorOf(cursor);
    KoralIndex &index = CurrentOrder(c);
    if (c.crack != TableCursor::Crack::On) Fail(kEngRecordGone, "The cursor is not on a record.");
    size_t prefix;
    std::vector<uint8_t> target = CallerKey(c, false, fields, length, key, prefix);
    std::vector<uint8_t> bytes(c.table->Header().recordLength);
    c.table->ReadRecord(c.record, bytes.data());
    std::vector<uint8_t> current = OrderKey(c, bytes.data());
    *comparison = int16_t(index.Order().ComparePrefix(current.data(), target.data(), prefix));
  });
}
