// Secondary indexes of Paradox tables (see px_secondary_index.h). The
// entry file repeats the table's field descriptions for the fields it
// holds, so that opening one can check it against the table: the last
// field is the short block hint, the ones before it the primary key, and
// the rest the indexed fields.
#include "platform/engine/src/paradox/px_secondary_index.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/language_driver.h"
#include "platform/engine/src/paradox/paradox_table.h"

namespace {

// Maintains a sorted file of entries derived from a table's records. EntryOf is the one place
// where a record becomes an entry, and Add, Remove, Conflicts and SameEntry go through it, so an
// entry is looked up with the same folding and layout it was stored with. KeyRecordOf leads back
// from an entry to the table's primary key. Create ends in Open, which checks the entry file
// against the table and fills fields_, the table field numbers behind the indexed values. The
// table's header is borrowed by pointer and must outlive the index.
[[noreturn]] void PxSecondaryIndexDamaged(const std::string &path, const std::string &why) {
  FailWith(kEngIndexDamaged, kContextIndex, path, "The secondary index " + path + " is damaged: " + why + ".");
}

PxField HintField() {
  PxField f;
  f.name = "Hint";
  f.type = kPxShort;
  f.size = 2;
  return f;
}

std::string WithExtension(const std::string &tablePath, const std::string &extension) {
  return PxSiblingPath(tablePath, extension);
}

}  // namespace

std::string PxSecondaryPath(const std::string &tablePath, uint16_t field) {
  char extension[4];
  // The number is the field's position from 1, in hex: field 0 gives X01 and field 15 gives X10.
  // The mask keeps it to two digits, which fit the buffer with the terminator.
  std::snprintf(extension, sizeof extension, "X%02X", unsigned(field + 1) & 0xFF);
  return WithExtension(tablePath, extension);
}

std::string PxCompositePath(const std::string &tablePath, unsigned n) {
  char extension[4];
  // One hex digit gives the names XG0 to XGF; n is reduced modulo 16.
  std::snprintf(extension, sizeof extension, "XG%X", n & 0xF);
  return WithExtension(tablePath, extension);
}

std::string PxTreePathOf(const std::string &entryPath) {
  std::string path = entryPath;
  // Expects a path with an extension; X01 becomes Y01 and xg0 becomes yg0.
  char &x = path[path.find_last_of('.') + 1];
  x = x == 'x' ? 'y' : 'Y';
  return path;
}

PxSecondaryIndex::~PxSecondaryIndex() = default;

bool PxSecondaryIndex::Composite() const { return entries_->Header().fileType == kPxCompositeEntries; }

uint8_t PxSecondaryIndex::Flags() const { return entries_->Header().indexFlags; }

// Folds only the leading indexed fields, never the primary key behind them, so KeyRecordOf still
// returns the key exactly as the table holds it.
void PxSecondaryIndex::FoldCase(uint8_t *entry, size_t fields) const {
  if (!(Flags() & kPxIndexCaseInsensitive)) return;
  const PxHeader &h = entries_->Header();
  const LanguageDriver &driver = entries_->Driver();
  for (size_t i = 0; i < fields && i < fields_.size(); ++i) {
    const PxField &f = h.fields[i];
    if (f.type != kPxAlpha) continue;
    for (uint16_t k = 0; k < f.length; ++k) entry[f.offset + k] = driver.Upper(entry[f.offset + k]);
  }
}

// Both arguments must be entries, not table records, because the offsets are those of the entry
// file. Alpha fields are compared by the language driver, other types byte by byte.
bool PxSecondaryIndex::SameValues(const uint8_t *a, const uint8_t *b) const {
  const PxHeader &h = entries_->Header();
  const LanguageDriver &driver = entries_->Driver();
  for (size_t i = 0; i < fields_.size(); ++i) {
    const PxField &f = h.fields[i];
    int c = f.type == kPxAlpha ? driver.Compare(a + f.offset, b + f.offset, f.length)
                               : std::memcmp(a + f.offset, b + f.offset, f.length);
    if (c) return false;
  }
  return true;
}

// Tells whether storing record would repeat the indexed values of another record. The optional
// self is the stored record being replaced, whose own entry does not count.
bool PxSecondaryIndex::Conflicts(const uint8_t *record, const uint8_t *self) const {
  if (!(Flags() & kPxIndexUnique)) return false;
  const PxHeader &h = entries_->Header();
  // A probe with the values and the lowest primary key finds the first
  // entry holding them.
  std::vector<uint8_t> probe = EntryOf(record, 0);
  // Offset of the first primary key field, which is also the length of the indexed values. Behind
  // a 10-byte value it is 10, and the bytes from there on, key and hint, are zeroed.
  size_t values = h.fields[fields_.size()].offset;
  std::fill(probe.begin() + long(values), probe.end(), 0);
  bool exact = false;
  uint32_t n = entries_->Seek(probe.data(), &exact);
  // The probe sorts after the last entry, so nothing holds these values.
  if (n > entries_->RecordCount()) return false;
  std::vector<uint8_t> entry(h.recordSize);
  entries_->ReadRecord(n, entry.data());
  if (!SameValues(entry.data(), probe.data())) return false;
  if (!self) return true;
  // The record's own entry is no conflict; another one after it may be.
  std::vector<uint8_t> own = EntryOf(self, 0);
  uint16_t key = table_->KeyLength();
  // Entries with equal values sit next to each other. If the first belongs to another record, that
  // is already a conflict; if it is self's own, the following entry decides.
  if (std::memcmp(entry.data() + values, own.data() + values, key) != 0) return true;
  if (n + 1 > entries_->RecordCount()) return false;
  entries_->ReadRecord(n + 1, entry.data());
  return SameValues(entry.data(), probe.data());
}

std::unique_ptr<PxSecondaryIndex> PxSecondaryIndex::Create(const std::string &path, const PxHeader &table,
                                                           const std::string &languageDriver, const std::string &name,
                                                           const std::vector<uint16_t> &fields, uint8_t flags,
                                                           std::shared_ptr<const PxCipher> cipher) {
  ParadoxCreateRequest r;
  r.linuxPath = path;
  // The order of these three steps is the entry layout that Open and EntryOf rely on: indexed
  // fields, primary key, hint. A field number outside the table throws here.
  for (uint16_t f : fields) r.fields.push_back(table.fields.at(f));
  for (uint16_t k = 0; k < table.keyFields; ++k) r.fields.push_back(table.fields[k]);
  r.fields.push_back(HintField());
  // The key covers everything but the hint. The primary key in it keeps entries with equal values
  // apart, and a stale hint cannot hide an entry from a search.
  r.keyFields = uint16_t(r.fields.size() - 1);
  r.blockSize = uint16_t(table.BlockSize());
  r.languageDriver = languageDriver;
  // An index on City named "city" becomes a one-field index; the same index named "ByCity", or one
  // over two fields, becomes a composite one.
  r.fileType = fields.size() == 1 && strcasecmp(name.c_str(), table.fields[fields[0]].name.c_str()) == 0
                   ? kPxSecondaryEntries
                   : kPxCompositeEntries;
  r.tableName = name;
  r.cipher = cipher;
  r.indexFlags = flags;
  r.indexedFields = uint8_t(fields.size());
  r.overwrite = true;  // the caller chose a free name; leftovers of a dropped index go
  ParadoxTable::Create(r);
  // Reopening runs a new index through the same checks as an existing one and fills in fields_.
  return Open(path, table, false, cipher);
}

std::unique_ptr<PxSecondaryIndex> PxSecondaryIndex::Open(const std::string &path, const PxHeader &table, bool readOnly,
                                                         std::shared_ptr<const PxCipher> cipher) {
  ParadoxOpenRequest r;
  r.cipher = std::move(cipher);
  r.linuxPath = path;
  r.readOnly = readOnly;
  r.familyMember = true;
  std::unique_ptr<PxSecondaryIndex> x(new PxSecondaryIndex);
  x->path_ = path;
  x->table_ = &table;
  try {
    x->entries_ = ParadoxTable::Open(r);
  } catch (EngineError &e) {
    // A header that cannot be parsed is reported as a damaged index; other errors pass through
    // unchanged.
    if (e.code == kEngNotATableOfDriver) PxSecondaryIndexDamaged(path, e.detail);
    throw;
  }
  const PxHeader &h = x->entries_->Header();
  size_t count = h.fields.size();
  if (h.fileType != kPxSecondaryEntries && h.fileType != kPxCompositeEntries) PxSecondaryIndexDamaged(path, "not a maintained index");
  // At least one indexed field, the primary key and the hint must be there. This also keeps the
  // subtraction for indexed below from wrapping.
  if (count < size_t(table.keyFields) + 2 || h.keyFields != count - 1) PxSecondaryIndexDamaged(path, "its key");
  const PxField &hint = h.fields.back();
  if (hint.type != kPxShort) PxSecondaryIndexDamaged(path, "no block hint");
  // Five fields over a two-field primary key leave 5 - 1 - 2 = 2 indexed fields.
  size_t indexed = count - 1 - table.keyFields;
  auto same = [](const PxField &a, const PxField &b) {
    return a.type == b.type && a.length == b.length && strcasecmp(a.name.c_str(), b.name.c_str()) == 0;
  };
  for (size_t i = 0; i < table.keyFields; ++i)
    if (!same(h.fields[indexed + i], table.fields[i])) PxSecondaryIndexDamaged(path, "its primary key is not the table's");
  for (size_t i = 0; i < indexed; ++i) {
    // The entry file stores no field numbers, so each indexed field is found again by type, length
    // and name, the name without regard to case.
    size_t f = 0;
    while (f < table.fields.size() && !same(h.fields[i], table.fields[f])) ++f;
    if (f == table.fields.size() || table.fields[f].IsBlob()) PxSecondaryIndexDamaged(path, "it names a field the table lacks");
    x->fields_.push_back(uint16_t(f));
  }
  // The indexed field count is compared only when a flag is set.
  if (h.indexFlags && h.indexedFields != indexed) PxSecondaryIndexDamaged(path, "its flags name other fields");
  // Rebuilding the path from the field found must give the same path: a file ending in X03 has to
  // index the table's third field.
  if (h.fileType == kPxSecondaryEntries && (indexed != 1 || PxSecondaryPath(path, x->fields_[0]) != path))
    PxSecondaryIndexDamaged(path, "a one-field index of another field");
  // A one-field index, or a composite one without a stored name, goes by the name of its first
  // indexed field.
  x->name_ = h.fileType == kPxSecondaryEntries || h.tableName.empty() ? table.fields[x->fields_[0]].name : h.tableName;
  return x;
}

std::vector<uint8_t> PxSecondaryIndex::EntryOf(const uint8_t *record, uint16_t hint) const {
  const PxHeader &h = entries_->Header();
  std::vector<uint8_t> entry(h.recordSize);
  // Fields are packed one after another, which matches the entry file because its fields were
  // checked in this same order.
  size_t at = 0;
  auto copy = [&](const PxField &f) {
    std::memcpy(entry.data() + at, record + f.offset, f.length);
    at += f.length;
  };
  for (uint16_t f : fields_) copy(table_->fields[f]);
  for (uint16_t k = 0; k < table_->keyFields; ++k) copy(table_->fields[k]);
  // The field is a signed short, so a block number above 32767 is stored as 0.
  PxPutInteger(h.fields.back(), entry.data(), hint <= 0x7FFF ? hint : 0);  // a hint, not a promise
  // Runs after the copies, so the table's record keeps its case and only the entry is folded.
  FoldCase(entry.data(), fields_.size());
  return entry;
}

// Gives a table-sized record with only the primary key filled in and zeros elsewhere, enough for a
// search by key. The key goes to the front, where table records keep it.
std::vector<uint8_t> PxSecondaryIndex::KeyRecordOf(const uint8_t *entry) const {
  const PxHeader &h = entries_->Header();
  std::vector<uint8_t> record(table_->recordSize);
  uint16_t key = table_->KeyLength();
  std::memcpy(record.data(), entry + h.fields[fields_.size()].offset, key);
  return record;
}

// Using hint 0 on both sides leaves values and primary key to decide. In a case-insensitive index,
// a change of case alone in an indexed field leaves the entry the same.
bool PxSecondaryIndex::SameEntry(const uint8_t *a, const uint8_t *b) const {
  std::vector<uint8_t> x = EntryOf(a, 0), y = EntryOf(b, 0);
  return x == y;
}

// Does not test the unique flag; Conflicts has to be asked beforehand.
void PxSecondaryIndex::Add(const uint8_t *record, uint16_t hint) {
  std::vector<uint8_t> entry = EntryOf(record, hint);
  try {
    entries_->Insert(entry.data());
  } catch (EngineError &e) {
    // The primary key is part of the entry's key, so a clash means this very entry is already
    // there.
    if (e.code == kEngKeyViolation) PxSecondaryIndexDamaged(path_, "it holds an entry twice");
    throw;
  }
}

// Needs the record as it was when indexed; with changed values the search would miss the old
// entry.
void PxSecondaryIndex::Remove(const uint8_t *record) {
  // The hint is outside the key, so 0 finds the entry whatever block number it was stored with.
  std::vector<uint8_t> entry = EntryOf(record, 0);
  bool exact = false;
  uint32_t sequence = entries_->Seek(entry.data(), &exact);
  if (!exact) PxSecondaryIndexDamaged(path_, "a record's entry is missing");
  entries_->Delete(sequence);
}
