// A cursor on a Koral table: its position (a record number, or a crack
// before the first or after the last record), its translation mode, field
// map and deleted-record visibility, and the BLOBs it has open. Clones
// share the table object, and with it the lock family.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/engine/src/handle_table.h"
#include "platform/engine/src/koral/cursor_order.h"
#include "platform/engine/src/koral/koral_table.h"

struct EngineLanguageDriverDescriptor;
struct EngineIndexDescription;

// One field as the cursor presents it: a table field, in the type the
// cursor reports for it.
struct PresentedField {
  int base = 0;          // index into the table's fields
  bool logical = false;  // logical type (translation mode 2 or a mapped logical type)
};

struct OpenBlob {
  uint32_t record = 0;
  bool readOnly = true;
  std::vector<uint8_t> value;
  uint32_t block = 0;  // where the value lives now (blocks written through this handle stay ours)
  bool written = false;
  // Of the value stored at block: its size and how many leading bytes the
  // value in memory still shares with it.
  size_t storedSize = 0, same = 0;
};

class TableCursor : public EngineObject {
 public:
  static constexpr HandleKind kKind = HandleKind::TableCursor;
  HandleKind Kind() const override { return kKind; }
  ~TableCursor() override;

  // Between: just before the index entry in entryKey/record (a key seek).
  enum class Crack { BeforeFirst, On, AfterLast, Between };

  std::shared_ptr<KoralTable> table;
  ENGHandle database = 0;
  bool readOnly = false;
  bool unidirectional = false;
  uint32_t translationMode = 0;  // 0 physical types, 2 logical types
  bool showDeleted = true;
  bool fieldMap = false;
  std::vector<PresentedField> fields;  // what the cursor presents, in order
  Crack crack = Crack::BeforeFirst;
  uint32_t record = 0;  // the current record while On (or the one a delete hid)
  std::map<uint16_t, OpenBlob> blobs;  // by presented field number
  EngineLanguageDriverDescriptor *languageDriver = nullptr;

  // The controlling index (null: natural order), the key of the entry the
  // cursor is on or before, the tree position found for it (valid while the
  // tree's version is unchanged) and the key range.
  std::shared_ptr<KoralIndex> order;
  std::vector<uint8_t> entryKey;
  BTree::Position position;
  uint64_t positionVersion = UINT64_MAX;
  KeyRange range;

  // The presented fields without a field map, in the cursor's mode.
  void PresentAll();
  // Presented field n (from 1) or, when negative, base field -n.
  const DbfField &Field(int n, bool *logical = nullptr) const;
};

// The table cursor behind a handle (kEngNotApplicable for any other).
TableCursor &CursorOf(ENGHandle handle);
// Moves one visible record forward (+1) or back (-1), or n of them, and
// reads the record it lands on into record (when given).
void FetchRelative(TableCursor &c, long n, uint16_t lock, void *record, EngineRecordProperties *properties);
// Re-reads the current record; kEngRecordGone when it is deleted and hidden.
void FetchCurrent(TableCursor &c, uint16_t lock, void *record, EngineRecordProperties *properties);
// Positions on a record number (kEngEndOfCursor beyond the count).
void PositionOn(TableCursor &c, uint32_t record);
// The records visible through the cursor.
uint32_t VisibleCount(TableCursor &c);
void GetCursorProperty(TableCursor &c, uint32_t id, void *buffer, uint16_t size, uint16_t *length);
void SetCursorProperty(TableCursor &c, uint32_t id, uintptr_t value);
// Makes the single-index file or tag a description names over the cursor's
// table (exclusive use), builds it (from the records admits accepts, when
// given) and opens it.
void AddIndexFile(TableCursor &c, const EngineIndexDescription &description, const RecordAdmits &admits = nullptr);
// Closes a table cursor and everything it holds.
void CloseTableCursor(ENGHandle handle);
