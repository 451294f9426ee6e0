// Index operations on Paradox cursors (see paradox_indexes.h). A seek
// builds a probe record of the order's file (the table for its primary
// order, the index entries otherwise) with the given key fields, and finds
// its place by comparing only those fields (the last perhaps on its first
// characters) in the order's direction.
#include "platform/engine/src/paradox/paradox_indexes.h"

#include <strings.h>

#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/key_shape.h"
#include "platform/engine/src/language_driver.h"
#include "platform/engine/src/ops/restructure.h"
#include "platform/engine/src/ops/restructure_steps.h"
#include "platform/engine/src/paradox/px_secondary_index.h"
#include "platform/engine/src/paradox/px_values.h"

namespace {

// The table's fields (0-based) that make the key of the cursor's order.
std::vector<uint16_t> KeyFieldsOf(ParadoxCursor &c) {
  // A secondary order names its own fields. The primary key has no such list: it is the table's
  // leading fields, so a key of three fields is 0, 1, 2.
  if (std::shared_ptr<PxSecondaryIndex> x = ParadoxOrderIndex(c)) return x->Fields();
  const PxHeader &h = c.table->Header();
  if (!h.Keyed()) Fail(kEngIndexNotFound, "A table without a primary key has no order to seek in.");
  std::vector<uint16_t> fields;
  for (uint16_t k = 0; k < h.keyFields; ++k) fields.push_back(k);
  return fields;
}

uint16_t KeyType(const PxField &f) {
  switch (f.type) {
    case kPxAlpha: return 0x201;
    case kPxDate: return 0x205;
    case kPxLogical: return 0x204;
    case kPxBcd: return 0x211;
    default: return 0x210;
  }
}

// keyLength is added to, not set, so out must arrive cleared. The order number, names and flags
// are left to the caller.
void Describe(const PxHeader &h, const std::vector<uint16_t> &fields, EngineIndexDescription &out) {
  out.maintained = 1;
  out.keyFieldCount = uint16_t(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    out.keyFields[i] = uint16_t(fields[i] + 1);
    out.keyLength = uint16_t(out.keyLength + h.fields[fields[i]].length);
  }
  // Only a key of a single field has a type to report; a key of several gets 0.
  out.keyType = fields.size() == 1 ? KeyType(h.fields[fields[0]]) : 0;
  // The size is given in units of 512 bytes: a block of 4096 bytes is reported as 8.
  out.blockSize = uint16_t(h.BlockSize() / 512);
}

// The order named: 0 the primary order, i + 2 secondary index i; names
// compare without case, and a secondary index also answers to its file's name.
uint16_t Find(ParadoxCursor &c, const std::string &name, const std::string &tag) {
  // Without names the result is 1 for the primary order of a keyed table and 0 for a table without
  // a key. Secondary index 0 is therefore order 2, and callers subtract 2 to get back to the list.
  if (name.empty() && tag.empty()) return c.table->Header().Keyed() ? 1 : 0;
  const auto &list = c.table->Secondaries();
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string &path = list[i]->Path();
    std::string file = path.substr(path.find_last_of('/') + 1);
    // Either of the two names may match, and an empty one is passed over. The first index in the
    // list that answers wins.
    for (const std::string &n : {name, tag})
      if (!n.empty() && (strcasecmp(n.c_str(), list[i]->Name().c_str()) == 0 || strcasecmp(n.c_str(), file.c_str()) == 0))
        return uint16_t(i + 2);
  }
  std::string shown = name.empty() ? tag : name;
  FailWith(kEngIndexNotFound, kContextIndex, shown, "The table has no index " + shown + ".");
}

using Probe = ParadoxKeyProbe;

Probe ProbeOf(ParadoxCursor &c, bool keyIsRecord, uint16_t fieldCount, uint16_t partialLength, const void *key) {
  Require(key);
  std::vector<uint16_t> keyFields = KeyFieldsOf(c);
  ParadoxTable &ordered = ParadoxOrdered(c);
  // Two layouts are in play: a key given as a record is read at the table's offsets, but the probe
  // is written at the offsets of the order's file, where key field i is simply field i.
  const PxHeader &table = c.table->Header(), &h = ordered.Header();
  Probe p;
  p.bytes.assign(h.recordSize, 0);
  const KeyShape shape = ReadKeyShape(keyFields.size(), fieldCount, partialLength);
  p.fields = shape.Compared();
  const PxField &last = h.fields[p.fields - 1];
  // A partial length that covers the whole last field is no partial match, so it is dropped and
  // the field is compared in full, whatever its type.
  if (shape.partial && shape.partial < last.length) {
    if (last.type != kPxAlpha) Fail(kEngKeyTypeMismatch, "Only alpha fields are matched on their first characters.");
    p.partial = shape.partial;
  }
  const uint8_t *from = static_cast<const uint8_t *>(key);
  size_t at = 0;
  // A packed key is read by running offset: with fields of 10 and 4 bytes, the second starts at
  // byte 10. With a partial length of 2 on that second field, bytes 10 and 11 are copied and the
  // rest of the probe stays zero.
  for (size_t i = 0; i < p.fields; ++i) {
    const PxField &f = table.fields[keyFields[i]];
    size_t length = i + 1 == p.fields && p.partial ? p.partial : f.length;  // a partial key ends there
    std::memcpy(p.bytes.data() + h.fields[i].offset, keyIsRecord ? from + f.offset : from + at, length);
    at += f.length;
  }
  // Folding works on the copied bytes, so it has to follow the loop. The index does it itself, and
  // the primary order has none.
  if (std::shared_ptr<PxSecondaryIndex> x = ParadoxOrderIndex(c)) x->FoldCase(p.bytes.data(), p.fields);
  return p;
}

// Compares record (of the order's file) with the probe on the probe's
// fields, in the order's own direction.
int CompareProbe(ParadoxCursor &c, const uint8_t *record, const Probe &p) {
  // The sign reads as record against probe: negative when the record comes before the probe in the
  // order. FirstPlace depends on this direction.
  ParadoxTable &ordered = ParadoxOrdered(c);
  return PxCompareKeys(ordered.Header(), c.table->Driver(), record, p.bytes.data(), p.fields, p.partial);
}

// Place n of the cursor's order compared with the probe.
int CompareAt(ParadoxCursor &c, uint32_t n, const Probe &p) {
  // Each call reads one record of the order's file, so n must be a real place, from 1 to
  // RecordCount.
  ParadoxTable &ordered = ParadoxOrdered(c);
  std::vector<uint8_t> record(ordered.Header().recordSize);
  ordered.ReadRecord(n, record.data());
  return CompareProbe(c, record.data(), p);
}

// The first place from `from` on whose key is above the probe (or, with
// `above` false, not below it): places with equal keys are neighbours, so
// a binary search finds either end of their run.
uint32_t FirstPlace(ParadoxCursor &c, uint32_t from, const Probe &p, bool above) {
  // The search runs over low up to but not including high. RecordCount + 1 is the answer when no
  // place qualifies, and middle never reaches it, so no record past the end is read.
  uint32_t low = from, high = ParadoxOrdered(c).RecordCount() + 1;
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    // The threshold decides whether equal keys are stepped over. With keys 10, 20, 20, 30 and a
    // probe of 20, `above` false stops at place 2, the start of the run, and `above` true at place
    // 4, just behind it.
    if (CompareAt(c, middle, p) < (above ? 1 : 0)) low = middle + 1;
    else high = middle;
  }
  return low;
}

// Stands the cursor before place n of its order; false when n is past the end.
bool StandBefore(ParadoxCursor &c, uint32_t n) {
  ParadoxTable &ordered = ParadoxOrdered(c);
  // Past the end only the crack changes; sequence and key keep their earlier values and mean
  // nothing while the cursor is after the last record.
  if (n > ordered.RecordCount()) {
    c.crack = ParadoxCursor::Crack::AfterLast;
    return false;
  }
  c.crack = ParadoxCursor::Crack::Between;
  // Place, bookmark and change count are taken together, so that they describe the same state of
  // the order's file.
  c.sequence = n;
  c.key = ordered.Bookmark(n);
  c.seenChanges = ordered.Changes();
  return true;
}

// The first place at or after the probe, and whether its key is equal.
// The search compares on the probe's own fields, so a shorter key finds the
// start of its run in either direction of the order.
uint32_t Locate(ParadoxCursor &c, const Probe &p, bool *equal) {
  // The result may be RecordCount + 1, where there is no record to read, so the bound is tested
  // before the key is compared.
  uint32_t n = FirstPlace(c, 1, p, false);
  *equal = n <= ParadoxOrdered(c).RecordCount() && CompareAt(c, n, p) == 0;
  return n;
}

}  // namespace

void ParadoxSetKeyRange(ParadoxCursor &c, bool keyIsRecord, uint16_t lowFields, uint16_t lowLength, const void *lowKey,
                        bool lowIncluded, uint16_t highFields, uint16_t highLength, const void *highKey,
                        bool highIncluded) {
  KeyFieldsOf(c);  // a range needs an order
  ParadoxKeyRange r;
  r.active = true;
  // Two null keys with both field counts zero ask for a range that holds nothing. A null key
  // otherwise leaves its side open.
  r.empty = !lowKey && !highKey && lowFields == 0 && highFields == 0;
  // The range is built in a local first: if a probe is refused, the cursor keeps the range and
  // place it had.
  if (lowKey) r.low = ProbeOf(c, keyIsRecord, lowFields, lowLength, lowKey), r.hasLow = true;
  if (highKey) r.high = ProbeOf(c, keyIsRecord, highFields, highLength, highKey), r.hasHigh = true;
  r.lowIncluded = lowIncluded;
  r.highIncluded = highIncluded;
  c.range = std::move(r);
  c.crack = ParadoxCursor::Crack::BeforeFirst;
}

void ParadoxRangePlaces(ParadoxCursor &c, uint32_t &first, uint32_t &last) {
  ParadoxTable &ordered = ParadoxOrdered(c);
  ParadoxKeyRange &r = c.range;
  if (!r.active) {
    // In an empty table this gives 1..0, the same "first above last" that stands for an empty
    // range below.
    first = 1, last = ordered.RecordCount();
    return;
  }
  // The two ends cost several record reads to find, so they are kept until the change count of the
  // order's file moves.
  if (r.placesSeen != ordered.Changes()) {
    r.first = 1, r.last = ordered.RecordCount();
    if (r.empty) r.last = 0;
    if (r.hasLow && !r.empty) {
      bool equal = false;
      r.first = Locate(c, r.low, &equal);
      // Excluding the low bound skips the whole run of equal keys. With keys 10, 20, 20, 30 and a
      // low bound of 20, the range starts at place 2 when included and at 4 when not.
      if (!r.lowIncluded && equal) r.first = FirstPlace(c, r.first, r.low, true);
    }
    if (r.hasHigh && !r.empty) {
      bool equal = false;
      uint32_t n = Locate(c, r.high, &equal);
      // The last place is one before the first place outside. With the same keys and a high bound
      // of 20, it is 4 - 1 = 3 when included and 2 - 1 = 1 when not. A bound below every key gives
      // 0, so the range is empty.
      r.last = (r.highIncluded && equal ? FirstPlace(c, n, r.high, true) : n) - 1;
    }
    r.placesSeen = ordered.Changes();
  }
  first = r.first, last = r.last;
}

void ParadoxSwitchOrder(ParadoxCursor &c, const std::string &name, const std::string &tag, bool keepCurrent) {
  // The name is looked up before anything changes, so an unknown index leaves the cursor as it
  // was.
  uint16_t order = Find(c, name, tag);
  uint32_t current = 0;
  ParadoxResync(c);
  // The place is taken as a record number of the table, which means the same in every order, and
  // it must be read while the old order is still set. Zero stands for no record, as places count
  // from 1.
  if (keepCurrent && c.crack == ParadoxCursor::Crack::On) current = ParadoxTableSequence(c);
  c.range = ParadoxKeyRange{};  // a range belongs to the order it was set in
  c.secondaryOrder = order >= 2;
  c.secondary = order >= 2 ? c.table->Secondaries()[order - 2] : nullptr;
  c.crack = ParadoxCursor::Crack::BeforeFirst;
  // Only now, with the new order in place, can the cursor be put back on the record it held.
  if (current) ParadoxFollowTable(c, current);
}

uint16_t ParadoxIndexCount(ParadoxCursor &c) {
  // A table without a primary key reports no orders at all, whatever its list of secondaries
  // holds.
  return c.table->Header().Keyed() ? uint16_t(1 + c.table->Secondaries().size()) : 0;
}

uint16_t ParadoxOrderNumber(ParadoxCursor &c, const std::string &name, const std::string &tag) {
  if (!name.empty() || !tag.empty()) return Find(c, name, tag);
  if (!c.table->Header().Keyed()) return 0;
  std::shared_ptr<PxSecondaryIndex> x = ParadoxOrderIndex(c);
  const auto &list = c.table->Secondaries();
  // The current index is recognised by being the same object, not by its name; with no secondary
  // order the loop does not run and the answer is 1.
  for (size_t i = 0; x && i < list.size(); ++i)
    if (list[i] == x) return uint16_t(i + 2);
  return 1;
}

void ParadoxDescribeIndex(ParadoxCursor &c, uint16_t n, EngineIndexDescription &out) {
  // For a table without a key the number is still 0 after this, and the next line refuses it.
  if (n == 0) n = ParadoxOrderNumber(c, "", "");
  if (n == 0 || n > ParadoxIndexCount(c)) Fail(kEngIndexNotFound, "No index " + std::to_string(n) + ".");
  const PxHeader &h = c.table->Header();
  // Cleared before Describe, which adds the field lengths to what keyLength already holds.
  out = EngineIndexDescription{};
  out.orderNumber = n;
  if (n == 1) {
    out.primary = 1;
    out.unique = 1;
    std::vector<uint16_t> fields;
    for (uint16_t k = 0; k < h.keyFields; ++k) fields.push_back(k);
    return Describe(h, fields, out);
  }
  const PxSecondaryIndex &x = *c.table->Secondaries()[n - 2];
  CopyText(out.indexName, x.Name(), sizeof out.indexName);
  Describe(h, x.Fields(), out);
  out.unique = (x.Flags() & kPxIndexUnique) != 0;
  out.caseInsensitive = (x.Flags() & kPxIndexCaseInsensitive) != 0;
  out.descending = (x.Flags() & kPxIndexDescending) != 0;
  // Direction belongs to the index as a whole, so its one flag is repeated for each key field, as
  // far as 16 fields.
  for (size_t i = 0; i < x.Fields().size() && i < 16; ++i) out.fieldDescending[i] = out.descending;
}

bool ParadoxFieldIndexed(ParadoxCursor &c, uint16_t field) {
  const PxHeader &h = c.table->Header();
  // The primary key begins with the table's first field, so field 1 is the only one that can lead
  // it.
  if (h.Keyed() && field == 1) return true;
  for (const auto &x : c.table->Secondaries())
    if (x->Fields()[0] + 1 == field) return true;
  return false;
}

namespace {

// The cursor lets its table go for the restructure and opens it again
// afterwards: the new table, or after a failure the old one.
void ChangePrimaryKey(ParadoxCursor &c, const EngineIndexDescription *key, char *keyViolationTable) {
  if (c.readOnly) Fail(kEngTableReadOnly, "The cursor is read-only.");
  if (c.table->Watched()) Fail(kEngNotApplicable, "A table cannot be re-keyed inside a transaction.");
  // Another holder of the same table object would keep it open after the cursor lets go, and the
  // restructure needs it closed.
  if (c.table.use_count() > 1)
    Fail(kEngExclusiveImpossible, "The primary key changes only while the table is open to this cursor alone.");
  // Everything needed to open the table again is gathered now, since the path comes from c.table,
  // which is released below.
  ParadoxOpenRequest again;
  again.linuxPath = c.table->Path();
  again.exclusive = c.exclusive;
  again.waitMs = LockWaitMs();
  again.passwords = CurrentSession().passwords;
  EngineIndexDescription primary{};
  primary.primary = 1;
  // A null key means the primary key is dropped. The request still carries one index description,
  // an otherwise empty one marked primary, to say which index the operation is about.
  uint32_t operation = key ? kRestructureModify : kRestructureDrop;
  EngineTableDescriptor t{};
  CopyText(t.tableName, c.windowsPath, sizeof t.tableName);
  CopyText(t.driverType, "PARADOX", sizeof t.driverType);
  t.indexCount = 1;
  t.indexes = key ? key : &primary;
  t.indexOperations = &operation;
  RestructureRequest r;
  r.database = c.database;
  r.descriptor = &t;
  r.windowsFile = c.windowsPath;
  r.linuxPath = again.linuxPath;
  r.keyViolationTable = keyViolationTable;
  // What the cursor holds of the old table goes before the table itself, so that the reset really
  // releases it. From here until the reopening, c.table is null.
  c.blobs.clear();
  c.secondaryOrder = false;
  c.secondary.reset();
  c.crack = ParadoxCursor::Crack::BeforeFirst;
  c.table.reset();
  try {
    RestructureParadoxTable(r);
  } catch (...) {
    // The cursor gets a table again before the error goes on, because its caller still owns the
    // cursor and will use or close it.
    c.table = ParadoxTable::Open(again);
    throw;
  }
  c.table = ParadoxTable::Open(again);
  // The reopened table is a new object with its own change count, so the old count would not
  // compare with it.
  c.seenChanges = c.table->Changes();
}

}  // namespace

void ParadoxAddIndex(ParadoxCursor &c, const EngineIndexDescription &d, char *keyViolationTable) {
  if (c.readOnly) Fail(kEngTableReadOnly, "The cursor is read-only.");
  if (d.primary) return ChangePrimaryKey(c, &d, keyViolationTable);
  if (d.expression || d.subset) Fail(kEngBadIndexDescriptor, "Paradox indexes are made of fields.");
  // The count is bounded before the loop below reads keyFields by it.
  if (!d.keyFieldCount || d.keyFieldCount > 16) Fail(kEngBadIndexDescriptor, "An index has 1 to 16 fields.");
  const PxHeader &h = c.table->Header();
  std::vector<uint16_t> fields;
  for (uint16_t i = 0; i < d.keyFieldCount; ++i) {
    // Field numbers start at 1 here; a zero must be refused before the subtraction, which would
    // turn it into 65535.
    if (!d.keyFields[i] || d.keyFields[i] > h.fields.size()) Fail(kEngBadIndexDescriptor, "The index names no field.");
    fields.push_back(uint16_t(d.keyFields[i] - 1));
  }
  std::string name(d.indexName, strnlen(d.indexName, sizeof d.indexName));
  // An index on one field may come without a name and takes that field's name.
  if (name.empty() && fields.size() == 1) name = h.fields[fields[0]].name;
  if (name.empty()) Fail(kEngBadIndexDescriptor, "An index of several fields needs a name.");
  uint8_t flags = uint8_t((d.unique ? kPxIndexUnique : 0) | (d.caseInsensitive ? kPxIndexCaseInsensitive : 0) |
                          (d.descending ? kPxIndexDescending : 0));
  // The secondary index is added through the open table, with no restructure, so the cursor keeps
  // its order and place.
  c.table->AddSecondary(name, fields, flags);
}

void ParadoxDeleteIndex(ParadoxCursor &c, const std::string &name, const std::string &tag) {
  if (c.readOnly) Fail(kEngTableReadOnly, "The cursor is read-only.");
  if (name.empty() && tag.empty()) return ChangePrimaryKey(c, nullptr, nullptr);
  uint16_t order = Find(c, name, tag);
  if (order < 2) return ChangePrimaryKey(c, nullptr, nullptr);
  // Order 2 is the first entry of the secondary list, hence the subtraction.
  c.table->DropSecondary(size_t(order - 2));
}

// The fields are packed without gaps, in the order of the key, which is the form ProbeOf reads
// back when the key is not a record. The buffer must hold the sum of their lengths: fields of 10
// and 4 bytes need 14.
void ParadoxExtractKey(ParadoxCursor &c, const uint8_t *record, uint8_t *key) {
  for (uint16_t f : KeyFieldsOf(c)) {
    const PxField &field = c.table->Header().fields[f];
    std::memcpy(key, record + field.offset, field.length);
    key += field.length;
  }
}

void ParadoxPositionOnKey(ParadoxCursor &c, uint16_t mode, bool keyIsRecord, uint16_t fields, uint16_t partialLength,
                          const void *key) {
  Probe p = ProbeOf(c, keyIsRecord, fields, partialLength, key);
  bool equal = false;
  uint32_t n = Locate(c, p, &equal);
  // This mode accepts the next greater key when none is equal, and fails only when every key lies
  // below the probe.
  if (mode == 2) {
    if (!StandBefore(c, n)) Fail(kEngEndOfCursor);
    return;
  }
  if (!equal) Fail(kEngNoEqualKey);  // the cursor stays where it was
  // An equal key was found, so n is a real place and the result needs no look.
  StandBefore(c, n);
}

void ParadoxSeekKey(ParadoxCursor &c, bool keyIsRecord, uint16_t fields, uint16_t partialLength, const void *key,
                    void *record) {
  Probe p = ProbeOf(c, keyIsRecord, fields, partialLength, key);
  bool equal = false;
  uint32_t n = Locate(c, p, &equal);
  // StandBefore is evaluated first on purpose: even when the key is not equal the cursor has moved
  // to the next greater one, or after the last, before the call fails.
  if (!StandBefore(c, n) || !equal) Fail(kEngRecordGone);
  c.crack = ParadoxCursor::Crack::On;
  // The place in the order is turned into the table's own record number, because an index entry
  // does not have the layout of a table record.
  if (record) c.table->ReadRecord(ParadoxTableSequence(c), static_cast<uint8_t *>(record));
}

int16_t ParadoxCompareKey(ParadoxCursor &c, const void *key, uint16_t fields, uint16_t partialLength) {
  // The table may have changed since the cursor last moved, so its place is brought up to date
  // before crack and sequence are relied on.
  ParadoxResync(c);
  if (c.crack != ParadoxCursor::Crack::On) Fail(kEngRecordGone, "The cursor is not on a record.");
  Probe p = ProbeOf(c, false, fields, partialLength, key);
  ParadoxTable &ordered = ParadoxOrdered(c);
  std::vector<uint8_t> current(ordered.Header().recordSize);
  ordered.ReadRecord(c.sequence, current.data());
  // Negative when the current record's key comes before the given one in the order, zero when the
  // compared fields agree; in a descending order, "before" means the greater value.
  return int16_t(CompareProbe(c, current.data(), p));
}

void OnParadoxTable(ENGHandle database, const char *table, const char *driverType,
                    const std::function<void(ParadoxCursor &)> &body) {
  ENGHandle own = 0;
  if (ENGResult r = EngineOpenTableCursor(database, table, driverType, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &own))
    Fail(r);
  // The cursor belongs to this call alone, so it is closed on both ways out, and an error from
  // body still reaches the caller.
  try {
    body(ParadoxCursorOf(own));
  } catch (...) {
    ParadoxCloseCursor(own);
    throw;
  }
  ParadoxCloseCursor(own);
}
