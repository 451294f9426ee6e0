// Paradox cursors (see paradox_cursor.h). A cursor on a keyed table keeps
// the key of its record, so that inserts and deletes through other cursors
// of the table cannot move it to another record; on a heap table it keeps
// the sequence number.
#include "platform/engine/src/paradox/paradox_cursor.h"
#include "platform/engine/src/transactions/local_transaction.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/engine/include/corda/properties.h"
#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/language_driver.h"
#include "platform/engine/src/paradox/paradox_checks.h"
#include "platform/engine/src/paradox/paradox_family.h"
#include "platform/engine/src/paradox/paradox_indexes.h"
#include "platform/engine/src/paradox/paradox_links.h"
#include "platform/engine/src/paradox/px_secondary_index.h"

namespace {

// Physical type codes the engine reports for Paradox fields, and the
// logical types with their subtypes.
struct TypeCodes {
  // The type code as the table itself stores it; CodesOf searches by this value.
  uint8_t file;
  uint16_t physical;
  uint16_t logical;
  // Tells apart file types that share a logical type: 3 is split into subtypes 22 to 26, 7 into 0
  // and 21, and 6 into 0 and 29.
  uint16_t subtype;
};

// Physical codes start at 0x101 and logical types end at 11, so one number in a caller's
// descriptor cannot mean both. ParadoxCursorFieldFrom relies on that when it tries both columns.
constexpr TypeCodes kTypes[] = {
    {kPxAlpha, 0x101, 1, 0},          {kPxNumber, 0x102, 7, 0},         {kPxCurrency, 0x103, 7, 21},
    {kPxDate, 0x104, 2, 0},           {kPxShort, 0x105, 5, 0},          {kPxMemo, 0x106, 3, 22},
    {kPxBlob, 0x107, 3, 23},          {kPxFormattedMemo, 0x108, 3, 24}, {kPxOle, 0x109, 3, 25},
    {kPxGraphic, 0x10A, 3, 26},       {kPxLong, 0x10B, 6, 0},           {kPxTime, 0x10C, 10, 0},
    {kPxTimestamp, 0x10D, 11, 0},     {kPxLogical, 0x10E, 4, 0},        {kPxAutoIncrement, 0x10F, 6, 29},
    {kPxBcd, 0x110, 8, 0},            {kPxBytes, 0x111, 9, 0},
};

// Returns a reference into the constant table, so it stays valid. A type code without a row fails
// here, and callers need no null test.
const TypeCodes &CodesOf(uint8_t fileType) {
  for (const TypeCodes &t : kTypes)
    if (t.file == fileType) return t;
  Fail(kEngBadField);
}

// A caller's descriptor as a field: a Paradox physical type, or a logical
// type (with its subtype) that names one.
PxField ParadoxCursorFieldFrom(const EngineFieldDescriptor &d) {
  PxField f;
  // The name may fill its array without a closing NUL, so the read is bounded by the array's size.
  f.name = std::string(d.name, strnlen(d.name, sizeof d.name));
  const TypeCodes *match = nullptr;
  // A physical code matches whatever the subtype says, while a logical type needs its subtype too.
  // Both 0x103 and type 7 with subtype 21 give currency. The first match is kept.
  for (const TypeCodes &t : kTypes)
    if (t.physical == d.type || (t.logical == d.type && t.subtype == d.subtype)) match = match ? match : &t;
  if (!match) FailWith(kEngBadField, kContextField, f.name, "Field " + f.name + " has a type Paradox tables lack.");
  f.type = match->file;
  switch (f.type) {
    // The range is tested before the cast to eight bits. Without the test a length of 300 would
    // turn into 44 and look valid; here it becomes 0.
    case kPxAlpha: case kPxBytes: f.size = uint8_t(d.units1 > 0 && d.units1 <= 255 ? d.units1 : 0); break;
    case kPxMemo: case kPxBlob: case kPxFormattedMemo: case kPxOle: case kPxGraphic:
      // The size of a BLOB field is its leader, the bytes kept in the record, plus 10 more. A
      // leader of 240 gives 250, which still fits eight bits; one outside 0 to 240 gives 0.
      f.size = uint8_t(d.units1 >= 0 && d.units1 <= 240 ? d.units1 + 10 : 0);
      break;
    // For BCD the size holds the number of decimal places, taken from units2. A count outside 0 to
    // 32 becomes 33, which lies beyond the accepted range.
    case kPxBcd: f.size = uint8_t(d.units2 >= 0 && d.units2 <= 32 ? d.units2 : 33); break;
    case kPxShort: f.size = 2; break;
    case kPxLogical: f.size = 1; break;
    case kPxNumber: case kPxCurrency: case kPxTimestamp: f.size = 8; break;
    // What remains here is long, autoincrement, date and time, four bytes each.
    default: f.size = 4; break;
  }
  return f;
}

// Field numbers count from 1 and are tested before they become an index. The reference points into
// the table's header, so it must not outlive the table.
const PxField &FieldOf(ParadoxCursor &c, int16_t n) {
  const auto &fields = c.table->Header().fields;
  if (n < 1 || size_t(n) > fields.size()) FailWith(kEngBadField, kContextField, std::to_string(n));
  return fields[size_t(n - 1)];
}

// Looks at the cursor's own flag, so a read-only clone is refused even when the table was opened
// for writing. Handing the cursor back lets the test sit inside the call that uses it.
ParadoxCursor &Writable(ParadoxCursor &c) {
  if (c.readOnly) Fail(kEngTableReadOnly, "The cursor is read-only.");
  return c;
}

// The sequence is a place in the cursor's order, not the table's record number; ParadoxFollowTable
// converts first. Saving the change count with the place lets ParadoxResync do nothing until the
// order changes again, and the saved key is what it searches for then.
void Follow(ParadoxCursor &c, uint32_t sequence) {
  ParadoxTable &ordered = ParadoxOrdered(c);
  c.crack = ParadoxCursor::Crack::On;
  c.sequence = sequence;
  c.seenChanges = ordered.Changes();
  if (ordered.Header().Keyed()) c.key = ordered.Bookmark(sequence);
}

// The record is read by its table number, while the properties report the place in the cursor's
// order. Under a secondary index the two can differ. Either output may be null.
void Read(ParadoxCursor &c, void *record, EngineRecordProperties *properties) {
  if (record) c.table->ReadRecord(ParadoxTableSequence(c), static_cast<uint8_t *>(record));
  if (properties) *properties = EngineRecordProperties{c.sequence, c.sequence, 0, {0, 0}, 0};
}

struct Mark {
  // The table's own record number, not the place in the cursor's order.
  uint32_t sequence;
  // The table's removal count when the bookmark was taken. Resolve compares it for tables without
  // a key, where a removal may have shifted the numbers.
  uint32_t removals;
};

// BCD values travel as the engine's packed-decimal record: precision, flags
// (0x80 negative, 0x40 not a number) with the places, then the digits two
// to a byte, most significant first.
void GetEngineBcd(const PxField &f, const uint8_t *record, uint8_t *out) {
  std::string text = PxGetBcd(f, record);
  bool negative = text[0] == '-';
  std::string digits;
  for (char ch : text)
    if (ch >= '0' && ch <= '9') digits += ch;
  // Fills with zeros on the left to 32 digits, the precision written below. For "-12.50" with two
  // places the digits 1250 end up in the last two bytes as 0x12 and 0x50, and the second byte
  // becomes 0x82: sign flag plus places.
  digits.insert(0, 32 - digits.size(), '0');
  out[0] = 32;
  out[1] = uint8_t((negative ? 0x80 : 0) | f.size);
  for (int i = 0; i < 16; ++i) out[2 + i] = uint8_t((digits[2 * i] - '0') << 4 | (digits[2 * i + 1] - '0'));
}

void PutEngineBcd(const PxField &f, uint8_t *record, const uint8_t *in) {
  unsigned precision = in[0], places = in[1] & 0x3F;
  // Tested before the digits are read: the precision bounds the reading loop, and places no
  // greater than the precision keep the split below inside the digit string.
  if (in[1] & 0x40 || precision < 1 || precision > 64 || places > precision)
    FailWith(kEngValueOutOfRange, kContextField, f.name, "Not a valid packed-decimal value.");
  std::string digits;
  for (unsigned i = 0; i < precision; ++i) {
    // Even positions take the high half of a byte and odd ones the low half, so digit 0 and digit
    // 1 both come from in[2].
    unsigned nibble = i % 2 ? in[2 + i / 2] & 0x0F : in[2 + i / 2] >> 4;
    if (nibble > 9) FailWith(kEngValueOutOfRange, kContextField, f.name, "Not a valid packed-decimal value.");
    digits += char('0' + nibble);
  }
  // Puts the point in front of the last places digits: 1250 with two places becomes 12.50, and the
  // sign flag adds the minus.
  std::string text = digits.substr(0, precision - places) + "." + digits.substr(precision - places);
  PxPutBcd(f, record, (in[1] & 0x80 ? "-" : "") + text);
}

}  // namespace

// The cursor holds its index weakly, so the returned shared pointer is what keeps the index alive
// while a caller works with it. Null means the table's own order. The call can change the cursor,
// so read its place after this and not before.
std::shared_ptr<PxSecondaryIndex> ParadoxOrderIndex(ParadoxCursor &c) {
  if (!c.secondaryOrder) return nullptr;
  std::shared_ptr<PxSecondaryIndex> x = c.secondary.lock();
  if (!x) {  // dropped through another cursor: back to the table's order, at the start, with no range
    c.secondaryOrder = false;
    c.crack = ParadoxCursor::Crack::BeforeFirst;
    c.range = ParadoxKeyRange{};
  }
  return x;
}

// An index's entries form a table themselves, with the same counts, bookmarks and searches. Code
// that moves the cursor can therefore use the result without asking which order is in force.
ParadoxTable &ParadoxOrdered(ParadoxCursor &c) {
  std::shared_ptr<PxSecondaryIndex> x = ParadoxOrderIndex(c);
  return x ? x->Entries() : *c.table;  // the table keeps its indexes alive
}

// Goes from a place in the cursor's order to the table's record number: read the index entry,
// build a key record from it, and search the table for that key. In the table's own order the
// place already is the number.
uint32_t ParadoxTableSequence(ParadoxCursor &c) {
  std::shared_ptr<PxSecondaryIndex> index = ParadoxOrderIndex(c);
  if (!index) return c.sequence;
  PxSecondaryIndex &x = *index;
  std::vector<uint8_t> entry(x.Entries().Header().recordSize);
  x.Entries().ReadRecord(c.sequence, entry.data());
  std::vector<uint8_t> probe = x.KeyRecordOf(entry.data());
  bool exact = false;
  uint32_t sequence = c.table->Seek(probe.data(), &exact);
  if (!exact)
    FailWith(kEngIndexDamaged, kContextIndex, x.Path(), "The secondary index " + x.Path() + " names a missing record.");
  return sequence;
}

namespace {

// The place of table record n in the cursor's order.
uint32_t PlaceOf(ParadoxCursor &c, uint32_t tableSequence) {
  std::shared_ptr<PxSecondaryIndex> index = ParadoxOrderIndex(c);
  if (!index) return tableSequence;
  PxSecondaryIndex &x = *index;
  std::vector<uint8_t> record(c.table->Header().recordSize);
  c.table->ReadRecord(tableSequence, record.data());
  // The reverse of ParadoxTableSequence: the index entry is built from the table record and
  // searched for among the entries. A missing entry means index and table disagree, so it is
  // reported as damage and no nearby place is used.
  std::vector<uint8_t> entry = x.EntryOf(record.data(), 0);
  bool exact = false;
  uint32_t sequence = x.Entries().Seek(entry.data(), &exact);
  if (!exact) FailWith(kEngIndexDamaged, kContextIndex, x.Path(), "The secondary index " + x.Path() + " lacks a record.");
  return sequence;
}

}  // namespace

void ParadoxFollowTable(ParadoxCursor &c, uint32_t tableSequence) { Follow(c, PlaceOf(c, tableSequence)); }

// Brings the place up to date after changes through other cursors: a keyed
// order finds its key again (or the record after it).
void ParadoxResync(ParadoxCursor &c) {
  // Must run before crack is read: if the cursor's index has been dropped, this call puts the
  // cursor before the first record, and the test below then finds nothing to bring up to date.
  ParadoxTable &ordered = ParadoxOrdered(c);
  bool between = c.crack == ParadoxCursor::Crack::Between;
  if ((c.crack != ParadoxCursor::Crack::On && !between) || c.seenChanges == ordered.Changes()) return;
  c.seenChanges = ordered.Changes();
  // Without a key there is nothing to search for, so the number is kept and only a place past the
  // new end is corrected.
  if (!ordered.Header().Keyed()) {
    if (c.sequence > ordered.RecordCount()) c.crack = ParadoxCursor::Crack::AfterLast;
    return;
  }
  std::vector<uint8_t> probe(ordered.Header().recordSize);
  // The key fields lead the record, so the saved key goes to the start of an otherwise zero probe.
  std::memcpy(probe.data(), c.key.data(), c.key.size());
  bool exact = false;
  c.sequence = ordered.Seek(probe.data(), &exact);
  if (between) {  // still before the record with that key, or the one after it
    if (c.sequence > ordered.RecordCount()) c.crack = ParadoxCursor::Crack::AfterLast;
    else c.key = ordered.Bookmark(c.sequence);
    return;
  }
  if (!exact) {
    // The record went: stand just before the one that took its place.
    c.crack = ParadoxCursor::Crack::BeforeFirst;
    // If the record at place 3 was deleted, the search returns 3, now its successor. The cursor
    // goes to 2, so the next forward step reads that successor and skips nothing. At place 1 there
    // is no record before it, so the cursor stays before the first.
    if (c.sequence > 1) {
      c.sequence -= 1;
      c.crack = ParadoxCursor::Crack::On;
      c.key = ordered.Bookmark(c.sequence);
    }
  }
}

ParadoxCursor::~ParadoxCursor() {
  // The driver handle was opened for this cursor alone, clones opening their own, so it is closed
  // here. The test covers a cursor that has none, such as the scratch cursor in
  // ParadoxCreateFamily.
  if (languageDriver) EngineCloseLanguageDriver(&languageDriver);
}

PxField ParadoxFieldFrom(const EngineFieldDescriptor &d) {
  PxHeader h;
  h.fields.push_back(ParadoxCursorFieldFrom(d));
  std::string name = h.fields[0].name;
  if (name.empty()) h.fields[0].name = "F";  // the layout wants a name; the length does not depend on it
  // Runs a header with this one field through the ordinary layout, so the length comes from the
  // same rules a real table uses. The offset is that of a field standing alone.
  LayOutFields(h);
  h.fields[0].name = name;
  return h.fields[0];
}

void ParadoxLogicalTypeOf(const PxField &f, uint16_t &type, uint16_t &subtype) {
  const TypeCodes &t = CodesOf(f.type);
  type = t.logical;
  subtype = t.subtype;
}

bool IsParadoxCursor(ENGHandle handle) { return Engine().handles.Holds(handle, HandleKind::ParadoxCursor); }

ParadoxCursor &ParadoxCursorOf(ENGHandle handle) {
  CurrentSession();
  ParadoxCursor &c = Engine().handles.As<ParadoxCursor>(handle);
  // A change of the primary key lets the table go; when it could not be
  // opened again the cursor has nothing left but its close.
  if (!c.table) Fail(kEngNotApplicable, "The cursor's table could not be opened again: close the cursor.");
  return c;
}

// A given driver type decides by itself, whatever the extension. Otherwise the last separator must
// be a dot followed by DB in either case: orders.db passes, while in C:\DATA.DB\ORDERS the last
// separator is a backslash and the name fails.
bool IsParadoxTableName(const std::string &name, const std::string &driverType) {
  if (!driverType.empty()) return strcasecmp(driverType.c_str(), "PARADOX") == 0;
  size_t dot = name.find_last_of(".\\/:");
  return dot != std::string::npos && name[dot] == '.' && strcasecmp(name.c_str() + dot + 1, "DB") == 0;
}

void ParadoxCreateTable(const std::string &linuxPath, bool overwrite, const EngineTableDescriptor &d) {
  ParadoxCreateRequest r;
  r.linuxPath = linuxPath;
  r.overwrite = overwrite;
  const Configuration &config = Engine().configuration;
  std::string level = config.Value("DRIVERS\\PARADOX\\TABLE CREATE", "LEVEL");
  if (!level.empty() && level != "7") Fail(kEngNotApplicable, "Paradox tables are created at level 7.");
  std::string block = config.Value("DRIVERS\\PARADOX\\TABLE CREATE", "BLOCK SIZE");
  r.blockSize = uint16_t(block.empty() ? 4096 : std::atoi(block.c_str()));
  std::string driver = config.Value("DRIVERS\\PARADOX\\INIT", "LANGDRIVER");
  // An unset driver leaves the request's own default in place.
  if (!driver.empty()) r.languageDriver = driver;
  ParadoxCreateFamily(r, d);
}

// The request is taken by value because this function completes it with password, fields and key.
// The descriptor's fields and primary key are checked before ParadoxTable::Create, so a fault in
// them leaves the disk untouched.
void ParadoxCreateFamily(ParadoxCreateRequest r, const EngineTableDescriptor &d) {
  if (d.securityCount) Fail(kEngNotApplicable, "Security records belong to Koral tables.");
  if (!d.fieldCount || !d.fields) Fail(kEngBadField, "A table needs fields.");
  if (d.protectedTable) {
    r.password.assign(d.password, strnlen(d.password, sizeof d.password));
    if (r.password.empty()) Fail(kEngBadField, "A protected table needs a password.");
  }
  for (uint16_t i = 0; i < d.fieldCount; ++i) r.fields.push_back(ParadoxCursorFieldFrom(d.fields[i]));
  // The primary key: an index description marked primary whose fields are
  // the leading fields in order; other indexes are secondary ones, made
  // once the table exists.
  const auto *indexes = static_cast<const EngineIndexDescription *>(d.indexes);
  std::vector<const EngineIndexDescription *> secondary;
  for (uint16_t i = 0; i < d.indexCount && indexes; ++i) {
    const EngineIndexDescription &x = indexes[i];
    if (!x.primary) {
      secondary.push_back(&x);
      continue;
    }
    if (!x.keyFieldCount || x.keyFieldCount > 16) Fail(kEngBadIndexDescriptor);
    // Key field k must be field k + 1, so {1, 2} is accepted and {2, 1} is refused.
    for (uint16_t k = 0; k < x.keyFieldCount; ++k)
      if (x.keyFields[k] != k + 1) Fail(kEngBadIndexDescriptor, "A primary key is made of the leading fields in order.");
    r.keyFields = x.keyFieldCount;
  }
  ParadoxTable::Create(r);
  if (secondary.empty() && !d.validityCheckCount && !d.referentialCount) return;
  // What the table carries beyond its fields; a failure takes the new table away.
  try {
    ParadoxOpenRequest o;
    o.linuxPath = r.linuxPath;
    o.exclusive = true;
    // The table just made is already protected, so it has to be opened with its own new password.
    if (!r.password.empty()) o.passwords = {r.password};
    std::shared_ptr<ParadoxTable> t = ParadoxTable::Open(o);
    // ParadoxAddIndex works on a cursor, so a temporary one is given the table and nothing else.
    // It lives on the stack and has no handle.
    ParadoxCursor scratch;
    scratch.table = t;
    for (const EngineIndexDescription *x : secondary) ParadoxAddIndex(scratch, *x);
    const auto *checks = static_cast<const EngineValidityCheck *>(d.validityChecks);
    if (d.validityCheckCount && checks)
      ParadoxSetChecks(*t, std::vector<EngineValidityCheck>(checks, checks + d.validityCheckCount));
    const auto *links = static_cast<const EngineReferentialIntegrity *>(d.referentialLinks);
    for (uint16_t i = 0; i < d.referentialCount && links; ++i) ParadoxAddLink(*t, links[i]);
  } catch (...) {
    // The table and scratch cursor belong to the try block and are gone before this runs. The
    // members of the family are removed together, so no index or check file is left behind, and
    // the first error is passed on.
    for (const FamilyMember &m : ParadoxFamily(r.linuxPath)) ::unlink(m.linuxPath.c_str());
    throw;
  }
}

ENGHandle ParadoxOpenCursor(ENGHandle database, const std::string &windowsPath, const std::string &linuxPath,
                            bool readOnly, bool exclusive, uint32_t translationMode) {
  ParadoxOpenRequest r;
  r.linuxPath = linuxPath;
  r.readOnly = readOnly;
  r.exclusive = exclusive;
  r.waitMs = LockWaitMs();
  r.passwords = CurrentSession().passwords;
  auto c = std::make_unique<ParadoxCursor>();
  c->owner = Engine().currentSession;
  c->table = ParadoxTable::Open(r);
  c->windowsPath = windowsPath;
  c->database = database;
  c->readOnly = readOnly;
  c->exclusive = exclusive;
  c->translationMode = translationMode;
  // The cursor is not in the handle table yet, so if this fails the unique pointer discards it and
  // no half-open handle remains.
  if (ENGResult failed = EngineOpenLanguageDriver(c->table->Driver().Entry().name, &c->languageDriver)) Fail(failed);
  // A read-only cursor makes no changes, so its table is not put under the transaction's watch
  // here.
  if (!readOnly) WatchForLocalTransaction(database, c->table);
  return Engine().handles.Add(std::move(c));
}

// The clone shares the table object but has its own place, key range and driver handle. Access can
// be narrowed but not widened: a clone of a read-only cursor is read-only whatever is asked. BLOBs
// open in the source are not open in the clone.
ENGHandle ParadoxCloneCursor(ParadoxCursor &c, bool readOnly) {
  auto copy = std::make_unique<ParadoxCursor>();
  copy->owner = c.owner;
  copy->table = c.table;
  copy->windowsPath = c.windowsPath;
  copy->database = c.database;
  copy->readOnly = c.readOnly || readOnly;
  copy->exclusive = c.exclusive;
  copy->translationMode = c.translationMode;
  copy->crack = c.crack;
  copy->secondaryOrder = c.secondaryOrder;
  copy->secondary = c.secondary;
  copy->sequence = c.sequence;
  copy->key = c.key;
  copy->seenChanges = c.seenChanges;
  copy->range = c.range;
  if (ENGResult failed = EngineOpenLanguageDriver(c.table->Driver().Entry().name, &copy->languageDriver)) Fail(failed);
  return Engine().handles.Add(std::move(copy));
}

void ParadoxSetToCursor(ParadoxCursor &c, const ParadoxCursor &other) {
  if (c.table != other.table) Fail(kEngNotApplicable, "The cursors are not on the same table.");
  // A sequence number has meaning only within one order, so copying it between cursors in
  // different orders would point to another record. The key range is left as it was.
  if (c.secondaryOrder != other.secondaryOrder || c.secondary.lock() != other.secondary.lock())
    Fail(kEngNotApplicable, "The cursors are not in the same order.");
  c.crack = other.crack;
  c.sequence = other.sequence;
  c.key = other.key;
  c.seenChanges = other.seenChanges;
}

void ParadoxCloseCursor(ENGHandle handle) {
  CurrentSession();
  ParadoxCursor &c = Engine().handles.As<ParadoxCursor>(handle);  // also one whose table is gone
  // The last cursor of the table flushes it here, where a write that fails
  // (a full disk) is still reported; the handle goes either way.
  std::exception_ptr failed;
  // A count of 1 means no clone or other owner still holds the table. With other owners the flush
  // is left to a later close.
  if (c.table && c.table.use_count() == 1) try {
      c.table->Flush(c.table->Changes() != 0);
    } catch (...) {
      failed = std::current_exception();
    }
  // The cursor reference is dead after this line, which is why the error was saved in a local
  // variable and is thrown last.
  Engine().handles.Remove(handle);
  if (failed) std::rethrow_exception(failed);
}

// No place is worked out here; ParadoxFetch turns the position into one end of the key range at
// the next move.
void ParadoxMoveTo(ParadoxCursor &c, bool end) { c.crack = end ? ParadoxCursor::Crack::AfterLast : ParadoxCursor::Crack::BeforeFirst; }

// Moves n places and reads there; 0 reads the current record again. With a range of places 5 to 9,
// a cursor before the first starts from 4, so 1 leads to 5; one after the last starts from 10, so
// -1 leads to 9.
void ParadoxFetch(ParadoxCursor &c, long n, void *record, EngineRecordProperties *properties) {
  ParadoxResync(c);
  uint32_t first = 1, last = 0;
  ParadoxRangePlaces(c, first, last);
  if (n == 0) {
    if (c.crack == ParadoxCursor::Crack::BeforeFirst) Fail(kEngBeginOfCursor);
    if (c.crack == ParadoxCursor::Crack::AfterLast) Fail(kEngEndOfCursor);
    if (c.crack == ParadoxCursor::Crack::Between) Fail(kEngRecordGone);
    return Read(c, record, properties);
  }
  long from = c.crack == ParadoxCursor::Crack::On        ? long(c.sequence)
              : c.crack == ParadoxCursor::Crack::Between ? long(c.sequence) - 1
              : c.crack == ParadoxCursor::Crack::BeforeFirst ? long(first) - 1
                                                             : long(last) + 1;
  // From a place outside the key range a move starts at the range's near end.
  if (n > 0) from = std::max(from, long(first) - 1);
  else from = std::min(from, long(last) + 1);
  // The target stays a signed long until both ends are tested. From place 2 a move of -3 gives -1,
  // which would be a huge number if it were converted to unsigned first.
  long to = from + n;
  // The position is changed although the call fails, so a loop that runs off one end can turn
  // round and step back into the range.
  if (to < long(first)) {
    c.crack = ParadoxCursor::Crack::BeforeFirst;
    Fail(kEngBeginOfCursor);
  }
  if (to > long(last)) {
    c.crack = ParadoxCursor::Crack::AfterLast;
    Fail(kEngEndOfCursor);
  }
  Follow(c, uint32_t(to));
  Read(c, record, properties);
}

// The place counts in the cursor's order. Zero or a place past the last record fails before the
// cursor is moved.
void ParadoxPositionOn(ParadoxCursor &c, uint32_t sequence) {
  if (sequence == 0 || sequence > c.table->RecordCount()) Fail(kEngEndOfCursor);
  Follow(c, sequence);
}

void ParadoxProperties(ParadoxCursor &c, EngineCursorProperties &p) {
  const PxHeader &h = c.table->Header();
  p = EngineCursorProperties{};
  CopyText(p.tableName, c.windowsPath, sizeof p.tableName);
  CopyText(p.driverType, "PARADOX", sizeof p.driverType);
  p.fields = uint16_t(h.fields.size());
  p.recordSize = h.recordSize;
  // The primary key counts as one index beside the secondary ones; a table without a key reports
  // none.
  p.indexes = h.Keyed() ? uint16_t(1 + c.table->Secondaries().size()) : 0;
  p.controllingIndex = 0;
  if (h.Keyed()) {
    std::shared_ptr<PxSecondaryIndex> x = ParadoxOrderIndex(c);
    p.controllingIndex = 1;
    // Number 1 is the primary key, so secondary index i is reported as i + 2. In the table's own
    // order x is null, the loop does not run and 1 stands.
    for (size_t i = 0; x && i < c.table->Secondaries().size(); ++i)
      if (c.table->Secondaries()[i] == x) p.controllingIndex = uint16_t(i + 2);
  }
  p.bookmarkSize = ParadoxBookmarkSize(c);
  p.validityChecks = uint16_t(c.table->Validity().checks.size());
  p.referentialLinks = uint16_t(c.table->Validity().links.size());
  p.openMode = c.readOnly;
  p.shareMode = c.exclusive;
  p.numbering = 1;
  p.softDelete = 0;
  p.translationMode = c.translationMode;
  p.codePage = c.table->Driver().Entry().codePage;
  p.tableLevel = uint16_t(h.Level());
  p.protectedTable = c.table->Cipher() != nullptr;
  CopyText(p.languageDriver, c.table->Driver().Entry().name, sizeof p.languageDriver);
  p.rights = c.readOnly ? 1 : 31;
}

void ParadoxGetProperty(ParadoxCursor &c, uint32_t id, void *buffer, uint16_t size, uint16_t *length) {
  switch (id) {
    case kPropCursorFileName: return PutText(c.windowsPath, buffer, size, length);
    case kPropCursorTranslationMode:
      if (size < sizeof c.translationMode) Fail(kEngBufferTooSmall);
      std::memcpy(buffer, &c.translationMode, sizeof c.translationMode);
      if (length) *length = sizeof c.translationMode;
      return;
  }
  Fail(kEngNotApplicable, "Unknown property for this handle.");
}

void ParadoxSetProperty(ParadoxCursor &c, uint32_t id, uintptr_t value) {
  if (id != kPropCursorTranslationMode) Fail(kEngNotApplicable, "Unknown property for this handle.");
  // These are the two modes ParadoxDescribe knows: 2 reports logical types with their subtypes, 0
  // the physical codes.
  if (value != 0 && value != 2) Fail(kEngNotApplicable, "The translation mode is 0 or 2.");
  c.translationMode = uint32_t(value);
}

// The output needs room for one descriptor per field. Lengths are turned back into the units that
// ParadoxCursorFieldFrom accepts, so a described field can be used to create a similar one.
void ParadoxDescribe(ParadoxCursor &c, EngineFieldDescriptor *out) {
  const auto &fields = c.table->Header().fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    const PxField &f = fields[i];
    const TypeCodes &t = CodesOf(f.type);
    EngineFieldDescriptor d{};
    d.number = uint16_t(i + 1);
    CopyText(d.name, f.name, sizeof d.name);
    d.type = c.translationMode == 2 ? t.logical : t.physical;
    d.subtype = c.translationMode == 2 ? t.subtype : 0;
    d.units1 = f.type == kPxAlpha || f.type == kPxBytes ? f.size : f.IsBlob() ? f.Leader() : 0;
    d.units2 = f.type == kPxBcd ? f.size : 0;
    d.offset = f.offset;
    d.length = f.length;
    d.checkState = ParadoxFieldHasChecks(*c.table, uint16_t(i + 1));
    out[i] = d;
  }
}

// Value forms: alpha NUL-terminated text; date i32; short i16; long and
// autoincrement i32; time u32; number, money and timestamp double; logical
// u16; BCD the engine's packed-decimal record; bytes and BLOB references as
// stored.
void ParadoxGetField(ParadoxCursor &c, int16_t field, const uint8_t *record, void *dest, uint16_t *blank) {
  const PxField &f = FieldOf(c, field);
  bool isBlank = PxIsBlank(f, record);
  // Set before the test of dest, so a caller may pass no destination and ask just whether the
  // field is blank.
  if (blank) *blank = isBlank;
  if (!dest) return;
  switch (f.type) {
    case kPxAlpha: {
      std::string text = PxGetText(f, record);
      std::memcpy(dest, text.c_str(), text.size() + 1);
      break;
    }
    case kPxShort: {
      // A blank is delivered as 0, as in the other numeric cases below, so the blank flag alone
      // tells it from a stored zero.
      int16_t v = isBlank ? 0 : int16_t(PxGetInteger(f, record));
      std::memcpy(dest, &v, 2);
      break;
    }
    case kPxLong: case kPxAutoIncrement: case kPxDate: case kPxTime: {
      int32_t v = isBlank ? 0 : int32_t(PxGetInteger(f, record));
      std::memcpy(dest, &v, 4);
      break;
    }
    case kPxNumber: case kPxCurrency: case kPxTimestamp: {
      double v = isBlank ? 0 : PxGetDouble(f, record);
      std::memcpy(dest, &v, 8);
      break;
    }
    case kPxLogical: {
      uint16_t v = !isBlank && PxGetLogical(f, record);
      std::memcpy(dest, &v, 2);
      break;
    }
    case kPxBcd: GetEngineBcd(f, record, static_cast<uint8_t *>(dest)); break;
    default: std::memcpy(dest, record + f.offset, f.length); break;
  }
}

void ParadoxPutField(ParadoxCursor &c, int16_t field, uint8_t *record, const void *source) {
  ParadoxPutValue(FieldOf(c, field), record, source);
}

void ParadoxPutValue(const PxField &f, uint8_t *record, const void *source) {
  if (!source) return PxPutBlank(f, record);
  switch (f.type) {
    case kPxAlpha: {
      const char *text = static_cast<const char *>(source);
      // Reads at most one byte more than the field holds. A text too long for a 10-byte field
      // arrives with 11 characters and can be recognised as too long, and a source without a NUL
      // is not read further.
      return PxPutText(f, record, std::string(text, strnlen(text, size_t(f.length) + 1)));
    }
    case kPxShort: {
      int16_t v;
      // Copied by bytes because the caller's buffer need not be aligned for the type.
      std::memcpy(&v, source, 2);
      return PxPutInteger(f, record, v);
    }
    case kPxLong: case kPxAutoIncrement: case kPxDate: case kPxTime: {
      int32_t v;
      std::memcpy(&v, source, 4);
      return PxPutInteger(f, record, v);
    }
    case kPxNumber: case kPxCurrency: case kPxTimestamp: {
      double v;
      std::memcpy(&v, source, 8);
      return PxPutDouble(f, record, v);
    }
    case kPxLogical: {
      uint16_t v;
      std::memcpy(&v, source, 2);
      return PxPutLogical(f, record, v != 0);
    }
    case kPxBcd: return PutEngineBcd(f, record, static_cast<const uint8_t *>(source));
    case kPxBytes: std::memcpy(record + f.offset, source, f.length); return;
    default: FailWith(kEngFieldReadOnly, kContextField, f.name, "BLOB fields are written through their BLOB handle.");
  }
}

// Called for the range test in FieldOf; the reference it returns is dropped.
void ParadoxCheckField(ParadoxCursor &c, int16_t field) { FieldOf(c, field); }

void ParadoxInsert(ParadoxCursor &c, const uint8_t *record) {
  ParadoxWriterScope writer(c.database);
  if (!record) Fail(kEngNotApplicable, "A record buffer is required.");
  // A null old record marks an insert, so the whole set of checks applies. They run before the
  // write, and a refused record leaves the table as it was.
  ParadoxCheckRecord(*Writable(c).table, nullptr, record);
  ParadoxFollowTable(c, c.table->Insert(record));
  // Beyond closing the BLOBs this forgets the references they wrote. Those values now belong to
  // the stored record, and a later ParadoxStoreBlob would otherwise free them.
  c.blobs.clear();
}

void ParadoxModify(ParadoxCursor &c, const uint8_t *record) {
  ParadoxWriterScope writer(c.database);
  if (!record) Fail(kEngNotApplicable, "A record buffer is required.");
  // The place must be current before it is turned into a table number, or a change made through
  // another cursor could lead the update to a different record.
  ParadoxResync(Writable(c));
  if (c.crack != ParadoxCursor::Crack::On) Fail(kEngRecordGone);
  uint32_t sequence = ParadoxTableSequence(c);
  std::vector<uint8_t> old(c.table->Header().recordSize);
  c.table->ReadRecord(sequence, old.data());
  ParadoxCheckRecord(*c.table, old.data(), record);
  // Restricted links throw here, while the table is still unchanged. The cascading part is kept
  // and run after the table's own update has succeeded.
  std::function<void()> cascade = ParadoxApplyMasterLinks(*c.table, old.data(), record);
  // A changed key can move the record, so the cursor follows the number Update returns and not the
  // old one.
  ParadoxFollowTable(c, c.table->Update(sequence, record));
  cascade();
  c.blobs.clear();
}

void ParadoxDelete(ParadoxCursor &c, uint8_t *record) {
  ParadoxWriterScope writer(c.database);
  ParadoxResync(Writable(c));
  if (c.crack != ParadoxCursor::Crack::On) Fail(kEngRecordGone);
  uint32_t sequence = ParadoxTableSequence(c);
  std::vector<uint8_t> old(c.table->Header().recordSize);
  c.table->ReadRecord(sequence, old.data());
  std::function<void()> cascade = ParadoxApplyMasterLinks(*c.table, old.data(), nullptr);
  c.table->Delete(sequence);
  // The caller gets the deleted record only after the delete has succeeded, so a refused delete
  // leaves its buffer alone.
  if (record) std::memcpy(record, old.data(), old.size());
  cascade();
  c.blobs.clear();
  // The cursor stands where the record was: before the record that followed it.
  ParadoxTable &ordered = ParadoxOrdered(c);
  // The cursor takes note of its own delete, so that ParadoxResync does not treat it as someone
  // else's and move the place a second time.
  c.seenChanges = ordered.Changes();
  if (c.sequence == 1) {
    c.crack = ParadoxCursor::Crack::BeforeFirst;
  } else {
    // After a delete at place 4 the cursor stands on 3, and the next forward step reads the record
    // that moved up to 4.
    c.sequence -= 1;
    if (ordered.Header().Keyed()) c.key = ordered.Bookmark(c.sequence);
  }
}

// A bookmark: the sequence number, the table's removal count when it was
// taken, and for keyed tables the record's key (which finds it later).
uint16_t ParadoxBookmarkSize(ParadoxCursor &c) { return uint16_t(sizeof(Mark) + c.table->Header().KeyLength()); }

void ParadoxGetBookmark(ParadoxCursor &c, uint8_t *bookmark) {
  ParadoxResync(c);
  if (c.crack == ParadoxCursor::Crack::BeforeFirst) Fail(kEngBeginOfCursor);
  if (c.crack == ParadoxCursor::Crack::AfterLast) Fail(kEngEndOfCursor);
  if (c.crack == ParadoxCursor::Crack::Between) Fail(kEngRecordGone);
  uint32_t sequence = ParadoxTableSequence(c);
  // Number and key come from the table and not from the secondary index, so the bookmark does not
  // depend on the order the cursor was in. The buffer must hold ParadoxBookmarkSize bytes.
  Mark m{sequence, c.table->Removals()};
  std::memcpy(bookmark, &m, sizeof m);
  if (c.table->Header().Keyed()) {
    std::vector<uint8_t> key = c.table->Bookmark(sequence);
    std::memcpy(bookmark + sizeof m, key.data(), key.size());
  }
}

namespace {

uint32_t Resolve(ParadoxCursor &c, const uint8_t *bookmark) {
  Mark m;
  std::memcpy(&m, bookmark, sizeof m);
  // For a keyed table the stored key finds the record wherever it is now, so the number and the
  // removal count are not consulted.
  if (c.table->Header().Keyed()) {
    uint16_t length = c.table->Header().KeyLength();
    return c.table->SequenceOf(std::vector<uint8_t>(bookmark + sizeof m, bookmark + sizeof m + length));
  }
  if (m.removals != c.table->Removals()) Fail(kEngRecordGone);  // the record may have moved
  // A table without a key takes its number as four bytes, lowest first: record 258 becomes 2, 1,
  // 0, 0.
  return c.table->SequenceOf({uint8_t(m.sequence), uint8_t(m.sequence >> 8), uint8_t(m.sequence >> 16),
                              uint8_t(m.sequence >> 24)});
}

}  // namespace

// The bookmark is resolved before the cursor is touched, so one that fails leaves the place
// unchanged.
void ParadoxGoBookmark(ParadoxCursor &c, const uint8_t *bookmark) { ParadoxFollowTable(c, Resolve(c, bookmark)); }

int16_t ParadoxCompareBookmarks(ParadoxCursor &c, const uint8_t *first, const uint8_t *second) {
  // Compared by their places in the cursor's order.
  uint32_t a = PlaceOf(c, Resolve(c, first)), b = PlaceOf(c, Resolve(c, second));
  return int16_t(a < b ? -1 : a > b ? 1 : 0);
}

void ParadoxOpenBlob(ParadoxCursor &c, const uint8_t *record, uint16_t field, bool readOnly) {
  const PxField &f = FieldOf(c, int16_t(field));
  if (!f.IsBlob()) FailWith(kEngBadField, kContextField, f.name, "Field " + f.name + " is not a BLOB field.");
  // A field has one open value per cursor; opening it again would replace the value held in
  // memory.
  if (c.blobs.count(field)) Fail(kEngBlobAlreadyOpen);
  if (!readOnly && c.readOnly) Fail(kEngCannotOpenForWriting, "The table is open read-only.");
  ParadoxCursor::Blob b;
  b.readOnly = readOnly;
  // The value is found through the reference in the caller's record buffer and loaded whole.
  // Reads, writes and truncation then work on this copy.
  b.value = c.table->ReadBlob(f, record);
  c.blobs[field] = std::move(b);
}

// The reference lasts until the cursor's BLOBs are cleared, which insert, modify and delete do;
// after them the field has to be opened again.
ParadoxCursor::Blob &ParadoxOpenedBlob(ParadoxCursor &c, uint16_t field) {
  auto it = c.blobs.find(field);
  if (it == c.blobs.end()) Fail(kEngNotApplicable, "The BLOB is not open.");
  return it->second;
}

void ParadoxStoreBlob(ParadoxCursor &c, uint16_t field, uint8_t *record) {
  ParadoxCursor::Blob &b = ParadoxOpenedBlob(c, field);
  if (b.readOnly) Fail(kEngBlobReadOnly, "The BLOB was opened read-only.");
  const PxField &f = FieldOf(c, int16_t(field));
  // A value this handle wrote before is nobody's once replaced.
  if (b.written.offset) c.table->FreeBlob(b.written);
  // This puts the new reference into the caller's record buffer. The stored record points to the
  // new value only once that buffer is inserted or used in a modify.
  c.table->PutBlob(f, record, b.value);
  b.written = PxGetBlobRef(f, record);
}

void ParadoxReadBlob(ParadoxCursor &c, uint16_t field, uint32_t offset, uint32_t count, void *buffer, uint32_t *read) {
  ParadoxCursor::Blob &b = ParadoxOpenedBlob(c, field);
  if (offset > b.value.size()) Fail(kEngBlobOffsetBeyondSize);
  // A read across the end is shortened: with 100 bytes, offset 90 and count 20 give 10. An offset
  // equal to the size gives 0 bytes, and then no buffer is needed.
  uint32_t n = std::min<uint32_t>(count, uint32_t(b.value.size() - offset));
  if (n) {
    Require(buffer);
    std::memcpy(buffer, b.value.data() + offset, n);
  }
  if (read) *read = n;
}

void ParadoxWriteBlob(ParadoxCursor &c, uint8_t *record, uint16_t field, uint32_t offset, uint32_t count,
                      const void *data) {
  ParadoxCursor::Blob &b = ParadoxOpenedBlob(c, field);
  if (b.readOnly) Fail(kEngBlobReadOnly, "The BLOB was opened read-only.");
  // Writing may start at the end but not beyond it, so no gap arises. The sum is formed in 64 bits
  // because in 32 it could wrap and pass the test; after this, the 32-bit sums below fit.
  if (offset > b.value.size() || uint64_t(offset) + count > UINT32_MAX) Fail(kEngBlobOffsetBeyondSize);
  if (count) Require(data);
  // The value grows but is not cut: with 10 bytes, a write of 5 at offset 8 makes 13, while one
  // inside the value keeps the tail.
  if (offset + count > b.value.size()) b.value.resize(offset + count);
  if (count) std::memcpy(b.value.data() + offset, data, count);
  // The whole value is stored again after each write, so many small writes cost more than one
  // large one.
  ParadoxStoreBlob(c, field, record);
}

void ParadoxTruncateBlob(ParadoxCursor &c, uint8_t *record, uint16_t field, uint32_t length) {
  ParadoxCursor::Blob &b = ParadoxOpenedBlob(c, field);
  if (b.readOnly) Fail(kEngBlobReadOnly, "The BLOB was opened read-only.");
  // Truncation can shorten a value or leave it as it is; a greater length is refused and not
  // filled up.
  if (length > b.value.size()) Fail(kEngBlobOffsetBeyondSize);
  b.value.resize(length);
  ParadoxStoreBlob(c, field, record);
}
