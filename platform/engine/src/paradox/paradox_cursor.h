// A cursor on a Paradox table and the table operations the engine's entry
// points hand to it: open and create from the callers' records, moves and
// fetches by sequence number, field values in the engine's value forms,
// inserts, changes and deletes, bookmarks and BLOB access. The record
// buffer is the record as stored in the .DB, in both translation modes;
// the mode changes only the types descriptors report.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/handle_table.h"
#include "platform/engine/src/paradox/paradox_table.h"

// A key of the cursor's order as a record of the order's file (the table for
// its primary order, the index entries otherwise): the key fields it carries
// lead, the last of them compared on its first `partial` bytes when not 0.
struct ParadoxKeyProbe {
  std::vector<uint8_t> bytes;
  size_t fields = 0;
  uint16_t partial = 0;
};

// A key range limits the cursor's moves to the places of its order between
// the bounds (an absent bound leaves that end open; an empty range holds
// nothing). The places it spans are kept until the order's file changes.
struct ParadoxKeyRange {
  bool active = false;
  bool empty = false;
  bool hasLow = false, hasHigh = false;
  bool lowIncluded = true, highIncluded = true;
  ParadoxKeyProbe low, high;
  uint64_t placesSeen = UINT64_MAX;  // the file's change count when first..last were found
  uint32_t first = 1, last = 0;
};

class ParadoxCursor : public EngineObject {
 public:
  static constexpr HandleKind kKind = HandleKind::ParadoxCursor;
  HandleKind Kind() const override { return kKind; }
  ~ParadoxCursor() override;

  // Between: before the record at sequence (after a seek).
  enum class Crack { BeforeFirst, On, Between, AfterLast };

  std::shared_ptr<ParadoxTable> table;
  std::string windowsPath;
  ENGHandle database = 0;
  bool readOnly = false;
  bool exclusive = false;
  uint32_t translationMode = 0;
  Crack crack = Crack::BeforeFirst;
  bool secondaryOrder = false;                 // in the order of a secondary index:
  std::weak_ptr<PxSecondaryIndex> secondary;  // that one (gone when another cursor drops it)
  uint32_t sequence = 0;       // while On: the place in the cursor's order
  std::vector<uint8_t> key;    // keyed orders: the key at that place
  uint64_t seenChanges = 0;    // the table's change count when sequence was right
  ParadoxKeyRange range;
  // Open BLOBs by field number: the value, and what this handle wrote.
  struct Blob {
    bool readOnly = true;
    std::vector<uint8_t> value;
    PxBlobRef written;
  };
  std::map<uint16_t, Blob> blobs;
  EngineLanguageDriverDescriptor *languageDriver = nullptr;
};

bool IsParadoxCursor(ENGHandle handle);
ParadoxCursor &ParadoxCursorOf(ENGHandle handle);

// Whether a table name with that driver type (or extension) is a Paradox table.
// A caller's field descriptor (a Paradox physical type, or a logical type
// naming one) as a field at offset 0 with its record length, and the
// logical type and subtype of a field.
PxField ParadoxFieldFrom(const EngineFieldDescriptor &d);
void ParadoxLogicalTypeOf(const PxField &f, uint16_t &type, uint16_t &subtype);

bool IsParadoxTableName(const std::string &name, const std::string &driverType);
// Creates the table a descriptor describes at the configured block size and
// language driver; ParadoxCreateFamily with those r gives (its fields, key
// and password come from the descriptor).
void ParadoxCreateTable(const std::string &linuxPath, bool overwrite, const EngineTableDescriptor &d);
void ParadoxCreateFamily(ParadoxCreateRequest r, const EngineTableDescriptor &d);
ENGHandle ParadoxOpenCursor(ENGHandle database, const std::string &windowsPath, const std::string &linuxPath,
                            bool readOnly, bool exclusive, uint32_t translationMode);
void ParadoxCloseCursor(ENGHandle handle);
// A second cursor on the table in the same order, range and place (no open BLOBs).
ENGHandle ParadoxCloneCursor(ParadoxCursor &c, bool readOnly);
// Stands c where other stands (both on one table in one order).
void ParadoxSetToCursor(ParadoxCursor &c, const ParadoxCursor &other);

void ParadoxMoveTo(ParadoxCursor &c, bool end);
// n records forward (negative: back); 0 re-reads the current record.
void ParadoxFetch(ParadoxCursor &c, long n, void *record, EngineRecordProperties *properties);
void ParadoxPositionOn(ParadoxCursor &c, uint32_t sequence);
void ParadoxProperties(ParadoxCursor &c, EngineCursorProperties &p);
void ParadoxDescribe(ParadoxCursor &c, EngineFieldDescriptor *out);
// The cursor properties a Paradox cursor has: its file name and its
// translation mode (which decides whether fields are described by physical
// or logical types).
void ParadoxGetProperty(ParadoxCursor &c, uint32_t id, void *buffer, uint16_t size, uint16_t *length);
void ParadoxSetProperty(ParadoxCursor &c, uint32_t id, uintptr_t value);

void ParadoxGetField(ParadoxCursor &c, int16_t field, const uint8_t *record, void *dest, uint16_t *blank);
void ParadoxPutField(ParadoxCursor &c, int16_t field, uint8_t *record, const void *source);
// A value in the engine's form for the field's type into its bytes in the record.
void ParadoxPutValue(const PxField &f, uint8_t *record, const void *source);
// A field number of the cursor (kEngBadField otherwise).
void ParadoxCheckField(ParadoxCursor &c, int16_t field);
void ParadoxInsert(ParadoxCursor &c, const uint8_t *record);
void ParadoxModify(ParadoxCursor &c, const uint8_t *record);
void ParadoxDelete(ParadoxCursor &c, uint8_t *record);

uint16_t ParadoxBookmarkSize(ParadoxCursor &c);
void ParadoxGetBookmark(ParadoxCursor &c, uint8_t *bookmark);
void ParadoxGoBookmark(ParadoxCursor &c, const uint8_t *bookmark);
int16_t ParadoxCompareBookmarks(ParadoxCursor &c, const uint8_t *first, const uint8_t *second);

// The keyed file the cursor moves through (the table, or the entries of
// its secondary index), and conversions between places in it and the
// table's sequence numbers.
ParadoxTable &ParadoxOrdered(ParadoxCursor &c);
// The secondary index of the cursor's order (null: the table's own order).
std::shared_ptr<PxSecondaryIndex> ParadoxOrderIndex(ParadoxCursor &c);
uint32_t ParadoxTableSequence(ParadoxCursor &c);
// Stands the cursor on table record n.
void ParadoxFollowTable(ParadoxCursor &c, uint32_t tableSequence);
// The cursor's place after changes through other cursors.
void ParadoxResync(ParadoxCursor &c);

void ParadoxOpenBlob(ParadoxCursor &c, const uint8_t *record, uint16_t field, bool readOnly);
ParadoxCursor::Blob &ParadoxOpenedBlob(ParadoxCursor &c, uint16_t field);
// Stores the open BLOB's value and puts its reference into the record buffer.
void ParadoxStoreBlob(ParadoxCursor &c, uint16_t field, uint8_t *record);
void ParadoxReadBlob(ParadoxCursor &c, uint16_t field, uint32_t offset, uint32_t count, void *buffer, uint32_t *read);
void ParadoxWriteBlob(ParadoxCursor &c, uint8_t *record, uint16_t field, uint32_t offset, uint32_t count,
                      const void *data);
void ParadoxTruncateBlob(ParadoxCursor &c, uint8_t *record, uint16_t field, uint32_t length);
