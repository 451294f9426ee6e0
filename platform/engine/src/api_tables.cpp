// The table operations on Koral tables: create, open, describe, move,
// fetch, count, clone, field maps and the header image. Paradox tables go
// to their driver's cursor; tables of other drivers are refused with
// kEngNotApplicable until their drivers exist.
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/error_state.h"
#include "platform/engine/src/index_operations.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/language_driver.h"
#include "platform/engine/src/paradox/paradox_cursor.h"
#include "platform/engine/src/paradox/paradox_indexes.h"
#include "platform/engine/src/path_map.h"
#include "platform/engine/src/rename_journal.h"
#include "platform/engine/src/security/table_access.h"
#include "platform/engine/src/table_files.h"
#include "platform/engine/src/transactions/local_transaction.h"

// Each exported call here runs its body inside Guarded, resolves its handle to an engine object
// and passes the work to the Paradox functions or to a TableCursor over a KoralTable. Create and
// open settle the file name through TableFile, then let RenameJournal finish pending renames
// before a driver touches the files. An open registers a cursor handle, and the later calls start
// from that handle. A cursor keeps its own position, order, range and field map, while its clones
// share one table object with it, so a refresh or flush acts on what they have in common.
const Database &DatabaseOf(ENGHandle handle) {
  CurrentSession();
  return Engine().handles.As<Database>(handle);
}

// The file of a table name: the driver given, else by extension, else the
// session's default driver with its extension. Koral and Paradox tables exist.
std::string TableFile(const Database &db, const std::string &name, const std::string &driverType) {
  if (name.empty()) FailWith(kEngInvalidName, kContextTable, name, "A table name is required.");
  std::string driver = UpperAscii(driverType);
  // The last separator or dot decides. In "C:\DATA.V1\CUST" the last hit is the backslash, so the
  // dot in the folder is not taken for an extension; in "CUST.DBF" it is the dot, which gives DBF.
  size_t dot = name.find_last_of(".\\/:");
  bool hasExtension = dot != std::string::npos && name[dot] == '.';
  std::string extension = hasExtension ? UpperAscii(name.substr(dot + 1)) : "";
  // A driver named by the caller wins over the extension. The session's default is asked only for
  // a name without an extension, and TXT is mapped to a driver only for the check below to refuse
  // it by name.
  if (driver.empty()) {
    if (extension == "DBF") driver = "KORAL";
    else if (extension == "DB") driver = "PARADOX";
    else if (extension == "TXT") driver = "ASCIIDRV";
    else if (!hasExtension) driver = Engine().handles.As<Session>(db.owner).defaultDriver;
    // Reached with an unlisted extension, such as CUST.DAT, or when the session has no default
    // driver.
    if (driver.empty()) driver = "KORAL";
  }
  if (driver != "KORAL" && driver != "PARADOX")
    FailWith(kEngNotApplicable, kContextDriver, driver, "Tables of driver " + driver + ": not implemented yet.");
  // A given extension stays even when it is not the driver's usual one: CUST.DAT with driver
  // PARADOX remains CUST.DAT, while plain CUST becomes CUST.DB.
  return hasExtension ? name : name + (driver == "PARADOX" ? ".DB" : ".DBF");
}

namespace {

constexpr uint16_t kNoIndexFiles = 0xFFFF;
constexpr uint16_t kBookmarkSize = 8;

// Finds an option by name, ignoring case, and converts its text from optionData; the first match
// wins. A descriptor without options or option data yields the fallback. Text that does not start
// with a number converts to 0, which for LEVEL is then refused by the range check in
// EngineCreateTable.
uint16_t NumberOption(const EngineTableDescriptor &d, const std::string &option, uint16_t fallback) {
  for (uint16_t i = 0; i < d.optionCount && d.options && d.optionData; ++i) {
    const EngineFieldDescriptor &o = d.options[i];
    // The name is a fixed array that may be filled to its last byte without a terminator, hence
    // strnlen before the comparison.
    if (strcasecmp(std::string(o.name, strnlen(o.name, sizeof o.name)).c_str(), option.c_str()) != 0) continue;
    // A length of 0 counts as not stated; the text then ends at its terminator or after 32 bytes,
    // whichever comes first.
    std::string text(d.optionData + o.offset, strnlen(d.optionData + o.offset, o.length ? o.length : 32));
    return uint16_t(std::strtoul(text.c_str(), nullptr, 10));
  }
  return fallback;
}

// The same lookup as NumberOption, but the text comes back as it stands. An option that is present
// and empty returns an empty string, not the fallback.
std::string TextOption(const EngineTableDescriptor &d, const std::string &option, const std::string &fallback) {
  for (uint16_t i = 0; i < d.optionCount && d.options && d.optionData; ++i) {
    const EngineFieldDescriptor &o = d.options[i];
    if (strcasecmp(std::string(o.name, strnlen(o.name, sizeof o.name)).c_str(), option.c_str()) == 0)
      return std::string(d.optionData + o.offset, strnlen(d.optionData + o.offset, o.length ? o.length : 32));
  }
  return fallback;
}

// Writes one descriptor for each presented field, so out needs room for c.fields.size() entries,
// the number EngineGetCursorProperties reports as fields. Order and numbers follow the cursor's
// field map, not the file.
void Describe(const TableCursor &c, EngineFieldDescriptor *out) {
  for (size_t i = 0; i < c.fields.size(); ++i) {
    bool logical = false;
    const DbfField &f = c.Field(int(i + 1), &logical);
    EngineFieldDescriptor d{};
    d.number = uint16_t(i + 1);
    CopyText(d.name, f.name, sizeof d.name);
    d.type = logical ? LogicalType(f) : f.PhysicalType();
    d.subtype = logical ? LogicalSubtypeOf(f) : 0;
    d.units1 = f.length;
    d.units2 = f.decimals;
    d.offset = f.offset;
    d.length = f.length;
    // Rights are looked up by the field's place in the file, because a map can reorder fields: if
    // the first presented field has base 4, it is described as number 1 with the right of file
    // field index 4. Without an access object the rights stay 0.
    if (c.table->Access()) d.rights = c.table->FieldRight(size_t(c.fields[i].base));
    out[i] = d;
  }
}

// What a table's index descriptor makes: a field index (no file
// extension, named by its tag or kept up to date) becomes a tag of the
// production index, except at level 3, which has single-index files only;
// other names keep their file, a bare one being a single-index file beside
// the table.
EngineIndexDescription CreatedIndex(const EngineIndexDescription &given, const std::string &folder, int level) {
  EngineIndexDescription x = given;
  std::string index(x.indexName, strnlen(x.indexName, sizeof x.indexName));
  std::string tag(x.tagName, strnlen(x.tagName, sizeof x.tagName));
  size_t base = index.find_last_of("\\/:");
  std::string stem = index.substr(base == std::string::npos ? 0 : base + 1);
  bool bare = stem.find('.') == std::string::npos;
  // At level 5 a maintained index named CITY without a tag becomes tag CITY with an empty file
  // name, the form that means the production index. A folder in front of a bare name is dropped on
  // this path.
  if (bare && level != 3 && (!tag.empty() || x.maintained)) {
    if (tag.empty()) CopyText(x.tagName, stem, sizeof x.tagName);
    x.indexName[0] = 0;
    return x;
  }
  if (index.empty()) index = tag;
  if (bare) index += ".NDX";
  if (base == std::string::npos) index = folder + index;
  CopyText(x.indexName, index, sizeof x.indexName);
  return x;
}

}  // namespace

// Collects and checks the whole request before KoralTable::Create, so a refused level, option or
// language driver leaves no new table behind. Level, memo block size and language driver come from
// the descriptor's options first, then the configuration, then a built-in default.
ENGINE_API ENGResult EngineCreateTable(ENGHandle database, uint16_t overwrite, const EngineTableDescriptor *descriptor) {
  return Guarded([&] {
    Require(descriptor);
    const Database &db = DatabaseOf(database);
    const EngineTableDescriptor &d = *descriptor;
    std::string name = TextArgument(d.tableName);
    std::string driverType(d.driverType, strnlen(d.driverType, sizeof d.driverType));
    std::string file = TableFile(db, std::string(name), driverType);
    // Done ahead of the driver choice, so both Paradox and Koral creation start after pending
    // renames under this name are settled.
    RenameJournal::Recover(LinuxFilePath(file, db.directory, false));
    if (IsParadoxTableName(file, driverType))
      return ParadoxCreateTable(LinuxFilePath(file, db.directory, false), overwrite != 0, d);
    // Refused outright, so that a caller who asked for protection or checks does not get a table
    // without them.
    if (d.protectedTable || d.securityCount || d.validityCheckCount || d.referentialCount)
      Fail(kEngNotApplicable, "Protection of Koral tables: not implemented yet.");
    const auto *indexes = static_cast<const EngineIndexDescription *>(d.indexes);
    // The index array may be null as long as the count is 0.
    if (d.indexCount) Require(indexes);
    if (!d.fieldCount || !d.fields) Fail(kEngBadField, "A table needs fields.");
    const Configuration &config = Engine().configuration;
    KoralCreateRequest r;
    r.linuxPath = LinuxFilePath(file, db.directory, false);
    r.overwrite = overwrite != 0;
    std::string level = config.Value("DRIVERS\\KORAL\\TABLE CREATE", "LEVEL");
    r.header.level = NumberOption(d, "LEVEL", uint16_t(level.empty() ? 5 : std::atoi(level.c_str())));
    // Checked on the final number, so a bad level is refused whether it came from the descriptor
    // or from the configuration.
    if (r.header.level < 3 || r.header.level > 5) Fail(kEngNotApplicable, "Koral tables are created at levels 3, 4 and 5.");
    std::string block = config.Value("DRIVERS\\KORAL\\TABLE CREATE", "MEMO FILE BLOCK SIZE");
    r.memoBlockSize = NumberOption(d, "MEMO FILE BLOCK SIZE", uint16_t(block.empty() ? 512 : std::atoi(block.c_str())));
    std::string configured = config.Value("DRIVERS\\KORAL\\INIT", "LANGDRIVER");
    std::string driverName = TextOption(d, "LANGDRIVER", configured.empty() ? "KR1252BIN" : configured);
    const LanguageDriver *driver = LanguageDriver::Find(driverName);
    if (!driver) FailWith(kEngUnknownLanguageDriver, kContextObject, driverName);
    // Level 3 headers carry language id 0 whatever driver was chosen, yet the driver's name must
    // still be a known one.
    r.header.languageId = r.header.level == 3 ? 0 : driver->Entry().dbfLanguageId;
    for (uint16_t i = 0; i < d.fieldCount; ++i) r.header.fields.push_back(FieldFrom(d.fields[i]));
    // From here on there are files on disk, so a later failure has to remove them.
    KoralTable::Create(r);
    if (!d.indexCount) return;
    // The indexes over the new, empty table; the table does not stay without them.
    std::string production;
    try {
      // A working cursor that never gets a handle; it exists only because AddIndexFile needs one.
      // It is destroyed on leaving the try block, before the catch below unlinks the files.
      TableCursor c;
      KoralOpenRequest open;
      open.linuxPath = r.linuxPath;
      open.windowsPath = WindowsFileName(r.linuxPath);
      open.exclusive = true;
      c.table = KoralTable::Open(open);
      c.database = database;
      c.PresentAll();
      // Kept in a variable outside the try block because the cursor that knows the path is gone
      // when the catch runs.
      production = c.table->ProductionIndexPath();
      // Keeps the trailing backslash, since CreatedIndex simply puts the folder in front of the
      // name: C:\D\CUST.DBF gives C:\D\. A path without a backslash gives an empty folder.
      std::string folder = open.windowsPath.substr(0, open.windowsPath.find_last_of('\\') + 1);
      for (uint16_t i = 0; i < d.indexCount; ++i) AddIndexFile(c, CreatedIndex(indexes[i], folder, r.header.level));
    } catch (...) {
      // Empty when the failure came before the path was known. The results of the unlink calls are
      // ignored, so the caller sees the error that stopped the creation.
      if (!production.empty()) ::unlink(production.c_str());
      ::unlink(KoralTable::MemoPath(r.linuxPath).c_str());
      ::unlink(r.linuxPath.c_str());
      throw;
    }
  });
}

// Opens a table and returns a handle to a new cursor on it. An openMode of 1 asks for read-only
// and a shareMode of 1 for exclusive use. The caller's handle is written only after everything,
// including the choice of an index, has succeeded.
ENGINE_API ENGResult EngineOpenTableCursor(ENGHandle database, const char *table, const char *driverType,
                                           const char *indexName, const char *tagName, uint16_t indexSelector,
                                           uint16_t openMode, uint16_t shareMode, uint32_t translationMode,
                                           uint16_t unidirectional, const void *, ENGHandle *cursor) {
  return Guarded([&] {
    Require(cursor);
    const Database &db = DatabaseOf(database);
    std::string file = TableFile(db, TextArgument(table), TextArgument(driverType));
    if (translationMode != 0 && translationMode != 2) Fail(kEngNotApplicable, "The translation mode is 0 or 2.");
    KoralOpenRequest r;
    // Renames a crash interrupted are completed before anything reads the family.
    RenameJournal::Recover(LinuxFilePath(file, db.directory, false));
    r.linuxPath = LinuxFilePath(file, db.directory, true);
    // A name with a drive colon or a leading backslash is taken as complete; otherwise it is put
    // under the database directory, so CUST.DBF in C:\DATA becomes C:\DATA\CUST.DBF.
    r.windowsPath = file.find(':') != std::string::npos || file.rfind("\\", 0) == 0 ? file : db.directory + "\\" + file;
    if (IsParadoxTableName(file, TextArgument(driverType))) {
      *cursor = ParadoxOpenCursor(database, r.windowsPath, r.linuxPath, openMode == 1, shareMode == 1, translationMode);
      return;
    }
    r.readOnly = openMode == 1;
    r.exclusive = shareMode == 1;
    r.waitMs = LockWaitMs();
    r.session = db.owner;
    std::shared_ptr<KoralTable> t = KoralTable::Open(r);
    // Never without its production index, behind the caller's back; only a
    // quiet open that asks for no index files at all goes without.
    if (indexSelector != kNoIndexFiles) t->OpenProductionIndex();
    // Fetched after the production index has been opened and before t is moved into the cursor. It
    // is recorded only at the very end, once the open has succeeded.
    std::string repaired = t->TakeRepairNote();
    auto c = std::make_unique<TableCursor>();
    c->owner = Engine().currentSession;
    // Has to come before the move below, which leaves t empty.
    WatchForLocalTransaction(database, t);
    c->table = std::move(t);
    c->database = database;
    // The table's own answer counts here, not the mode the caller asked for.
    c->readOnly = c->table->ReadOnly();
    c->unidirectional = unidirectional != 0;
    c->translationMode = translationMode;
    c->PresentAll();
    // No handle exists yet, so on failure the unique_ptr alone disposes of the cursor.
    if (ENGResult r2 = EngineOpenLanguageDriver(c->table->Driver().Entry().name, &c->languageDriver)) Fail(r2);
    // The handle table owns the cursor from here on, which is why a failure while selecting the
    // index must go through CloseTableCursor.
    ENGHandle opened = Engine().handles.Add(std::move(c));
    // An index named at the open becomes the order (opened first unless it
    // is open already, as the production index's tags are).
    std::string index = TextArgument(indexName), tag = TextArgument(tagName);
    if (!index.empty() || !tag.empty()) {
      try {
        TableCursor &c2 = CursorOf(opened);
        // A tag given without an index name opens no file; SwitchOrder then works with what is
        // already open.
        if (!index.empty()) {
          try {
            OpenIndexFile(c2, index);
          } catch (const EngineError &e) {
            // An index that is already open is just what SwitchOrder needs, so only other errors
            // end the open.
            if (e.code != kEngIndexAlreadyOpen) throw;
          }
        }
        SwitchOrder(c2, index, tag, false);
      } catch (...) {
        CloseTableCursor(opened);
        throw;
      }
    }
    *cursor = opened;
    // A repair of what a killed writer left is no failure, but it is said.
    if (!repaired.empty()) CurrentErrors().Record(EngineError{kEngOk, {{kContextTable, r.windowsPath}}, repaired, {}});
  });
}

// Builds the answer in a local structure and copies it out last, so a failure on the Koral path
// leaves the caller's structure as it was.
ENGINE_API ENGResult EngineGetCursorProperties(ENGHandle cursor, EngineCursorProperties *properties) {
  return Guarded([&] {
    Require(properties);
    if (IsParadoxCursor(cursor)) return ParadoxProperties(ParadoxCursorOf(cursor), *properties);
    TableCursor &c = CursorOf(cursor);
    EngineCursorProperties p{};
    CopyText(p.tableName, c.table->WindowsPath(), sizeof p.tableName);
    CopyText(p.driverType, "KORAL", sizeof p.driverType);
    // Counts the presented fields, which after EngineOrdinal257 can differ from the number in the
    // file.
    p.fields = uint16_t(c.fields.size());
    p.recordSize = c.table->Header().recordLength;
    p.bookmarkSize = kBookmarkSize;
    // Comes before the loop that compares c.order with the table's indexes. The controlling index
    // is a place counted from 1, so an order found second in the list gives 2, and 0 means that
    // none matched.
    DropClosedOrder(c);
    auto &indexes = c.table->Indexes();
    p.indexes = uint16_t(indexes.size());
    for (size_t i = 0; i < indexes.size(); ++i)
      if (indexes[i] == c.order) p.controllingIndex = uint16_t(i + 1);
    p.openMode = c.readOnly;
    p.shareMode = c.table->Exclusive();
    p.numbering = 0;
    p.softDelete = 1;
    p.translationMode = c.translationMode;
    p.codePage = c.table->Driver().Entry().codePage;
    p.tableLevel = uint16_t(c.table->Header().level);
    CopyText(p.languageDriver, c.table->Driver().Entry().name, sizeof p.languageDriver);
    // A table without an access object reports 31, the five lowest bits set; the presence of that
    // object is also what marks the table as protected.
    p.rights = c.table->Access() ? c.table->Access()->RightsWord() : 31;
    p.protectedTable = c.table->Access() != nullptr;
    *properties = p;
  });
}

ENGINE_API ENGResult EngineGetFieldDescriptors(ENGHandle cursor, EngineFieldDescriptor *descriptors) {
  return Guarded([&] {
    Require(descriptors);
    if (IsParadoxCursor(cursor)) return ParadoxDescribe(ParadoxCursorOf(cursor), descriptors);
    Describe(CursorOf(cursor), descriptors);
  });
}

ENGINE_API ENGResult EngineFetchCurrentRecord(ENGHandle cursor, uint16_t lock, void *record,
                                              EngineRecordProperties *properties) {
  return Guarded([&] {
    // A distance of 0 makes ParadoxFetch read the current record, so this call and the relative
    // fetch share one function.
    if (IsParadoxCursor(cursor)) return ParadoxFetch(ParadoxCursorOf(cursor), 0, record, properties);
    FetchCurrent(CursorOf(cursor), lock, record, properties);
  });
}

ENGINE_API ENGResult EngineFetchRecordAtRelativeDistance(ENGHandle cursor, int32_t distance, uint16_t lock,
                                                         void *record, EngineRecordProperties *properties) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) return ParadoxFetch(ParadoxCursorOf(cursor), distance, record, properties);
    FetchRelative(CursorOf(cursor), distance, lock, record, properties);
  });
}

ENGINE_API ENGResult EngineGetRecordCount883(ENGHandle cursor, uint32_t *count) {
  return Guarded([&] {
    Require(count);
    if (IsParadoxCursor(cursor)) {
      // These starting values describe an empty range, which counts as 0. Places 3 to 7 count as
      // 5. The comparison before the subtraction keeps an empty range from wrapping round to a
      // huge unsigned number.
      uint32_t first = 1, last = 0;
      ParadoxRangePlaces(ParadoxCursorOf(cursor), first, last);
      *count = last >= first ? last - first + 1 : 0;
      return;
    }
    *count = VisibleCount(CursorOf(cursor));
  });
}

ENGINE_API ENGResult EngineRefreshCursor(ENGHandle cursor) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) return;  // a writer holds a Paradox table alone: nothing changes behind it
    TableCursor &c = CursorOf(cursor);
    c.table->Refresh();
    // The refreshed count may be lower than before: a cursor on record 12 of a table that now has
    // 10 stands on nothing. The crack is moved before Fail leaves the function, so the cursor is
    // already past the end when the caller sees the error.
    if (c.crack == TableCursor::Crack::On && c.record > c.table->RecordCount()) {
      c.crack = TableCursor::Crack::AfterLast;
      Fail(kEngRecordGone);
    }
  });
}

// Flushes the table rather than the cursor, so for Koral it also covers changes made through
// clones, which share the table object.
ENGINE_API ENGResult EngineOrdinal65(ENGHandle cursor) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) return ParadoxCursorOf(cursor).table->Flush(true);
    CursorOf(cursor).table->Flush(true);
  });
}

// The same read as EngineFetchCurrentRecord with no lock asked for and no record properties
// returned.
ENGINE_API ENGResult EngineOrdinal69(ENGHandle cursor, void *record) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) return ParadoxFetch(ParadoxCursorOf(cursor), 0, record, nullptr);
    FetchCurrent(CursorOf(cursor), 0, record, nullptr);
  });
}

// Koral cursors pass the number to the same PositionOn as EngineOrdinal239, so for them sequence
// and record numbers are handled alike.
ENGINE_API ENGResult EngineOrdinal222(ENGHandle cursor, uint32_t sequenceNumber) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) return ParadoxPositionOn(ParadoxCursorOf(cursor), sequenceNumber);
    PositionOn(CursorOf(cursor), sequenceNumber);
  });
}

ENGINE_API ENGResult EngineOrdinal239(ENGHandle cursor, uint32_t recordNumber) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) return ParadoxPositionOn(ParadoxCursorOf(cursor), recordNumber);  // numbered by sequence
    PositionOn(CursorOf(cursor), recordNumber);
  });
}

// The clone shares the open table but holds its own copy of the cursor state, so it starts at the
// same place and then moves independently. Nothing is reopened.
ENGINE_API ENGResult EngineCloneCursor(ENGHandle cursor, uint16_t readOnly, uint16_t unidirectional, ENGHandle *clone) {
  return Guarded([&] {
    Require(clone);
    if (IsParadoxCursor(cursor)) {
      *clone = ParadoxCloneCursor(ParadoxCursorOf(cursor), readOnly != 0);
      return;
    }
    TableCursor &c = CursorOf(cursor);
    auto copy = std::make_unique<TableCursor>();
    // The clone belongs to the source cursor's owner, whereas a fresh open takes the current
    // session.
    copy->owner = c.owner;
    copy->table = c.table;
    copy->database = c.database;
    // A clone can be stricter than its source but not looser: cloning a read-only cursor with
    // readOnly 0 still gives a read-only one.
    copy->readOnly = c.readOnly || readOnly;
    copy->unidirectional = unidirectional != 0;
    copy->translationMode = c.translationMode;
    copy->showDeleted = c.showDeleted;
    copy->fieldMap = c.fieldMap;
    copy->fields = c.fields;
    // Position, order, entry key and range are copied as a set, because a place in an index means
    // something only together with its order and range.
    copy->crack = c.crack;
    copy->record = c.record;
    copy->order = c.order;
    copy->entryKey = c.entryKey;
    copy->range = c.range;
    if (ENGResult r = EngineOpenLanguageDriver(c.table->Driver().Entry().name, &copy->languageDriver)) Fail(r);
    *clone = Engine().handles.Add(std::move(copy));
  });
}

// Replaces the fields the cursor presents, and with them what the properties and field descriptors
// report. The new map is built aside and installed only when every descriptor has passed, so a bad
// one leaves the old map in force. A count of 0 presents all fields again.
ENGINE_API ENGResult EngineOrdinal257(ENGHandle cursor, uint16_t count, const EngineFieldDescriptor *descriptors) {
  return Guarded([&] {
    TableCursor &c = CursorOf(cursor);
    if (count == 0) return c.PresentAll();
    Require(descriptors);
    const DbfHeader &h = c.table->Header();
    std::vector<PresentedField> map;
    for (uint16_t i = 0; i < count; ++i) {
      const EngineFieldDescriptor &d = descriptors[i];
      std::string name(d.name, strnlen(d.name, sizeof d.name));
      // A name takes precedence over the number. Without one, numbers count from 1 in the file's
      // own order: 3 gives index 2, and 0 gives -1, which the next check refuses.
      int base = name.empty() ? int(d.number) - 1 : h.FieldNamed(name);
      // A hidden field gives the same error as one that does not exist, so the caller cannot tell
      // the two apart.
      if (base < 0 || size_t(base) >= h.fields.size() || c.table->FieldHidden(size_t(base)))
        FailWith(kEngBadField, kContextField, name.empty() ? std::to_string(d.number) : name);
      const DbfField &f = h.fields[size_t(base)];
      // The type asked decides the conversion: the field's own physical type,
      // or its logical type.
      bool logical = d.type == LogicalType(f) && d.type != f.PhysicalType();
      // Where a field's logical and physical types are equal, logical is false and the field is
      // accepted in its physical form.
      if (!logical && d.type != f.PhysicalType())
        FailWith(kEngBadField, kContextField, f.name, "Field " + f.name + " cannot be presented in that type.");
      map.push_back({base, logical});
    }
    c.fields = std::move(map);
    c.fieldMap = true;
  });
}

// Either output may be null and is then skipped; a buffer that is passed needs room for 32 bytes.
ENGINE_API ENGResult EngineOrdinal866(ENGHandle cursor, char *databaseName, char *driverType) {
  return Guarded([&] {
    bool paradox = IsParadoxCursor(cursor);
    // The result is dropped on purpose: the call is there to resolve the handle, even when the
    // caller wants neither text.
    if (!paradox) CursorOf(cursor);
    if (databaseName) CopyText(databaseName, "", 32);  // a standard database has no alias name
    if (driverType) CopyText(driverType, paradox ? "PARADOX" : "KORAL", 32);
  });
}

ENGINE_API ENGResult EngineOrdinal872(ENGHandle cursor, void *header, uint16_t size) {
  return Guarded([&] {
    Require(header);
    // HeaderImage is not told the buffer's size, so this comparison is what keeps the copy within
    // it. A larger buffer is accepted.
    if (size < DbfHeader::kFixedSize) Fail(kEngBufferTooSmall);
    CursorOf(cursor).table->HeaderImage(static_cast<uint8_t *>(header));
  });
}

ENGINE_API ENGResult EngineOrdinal873(ENGHandle cursor, const void *header, uint16_t size) {
  return Guarded([&] {
    Require(header);
    // SetHeaderImage gets no length either, so a shorter image has to be refused here, before it
    // is read.
    if (size < DbfHeader::kFixedSize) Fail(kEngBufferTooSmall);
    CursorOf(cursor).table->SetHeaderImage(static_cast<const uint8_t *>(header));
  });
}

// Hands out the descriptor pointer stored in the cursor when it was opened or cloned, not a copy
// of the descriptor.
ENGINE_API ENGResult EngineGetCursorLanguageDriver(ENGHandle cursor, EngineLanguageDriverDescriptor **descriptor) {
  return Guarded([&] {
    Require(descriptor);
    *descriptor = IsParadoxCursor(cursor) ? ParadoxCursorOf(cursor).languageDriver : CursorOf(cursor).languageDriver;
  });
}
