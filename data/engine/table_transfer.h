// Copying records from the table of a work area into another table: COPY
// STRUCTURE, COPY TO a table, SORT, TOTAL, JOIN and APPEND FROM a table. The
// target is created, opened in the scratch work area and filled either by
// one engine batch move or record by record with a converter per field.
// Text files as source or target are in text_transfer.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/engine/engine_transfer_calls.h"
#include "data/engine/field_list.h"
#include "data/engine/table_names.h"
#include "foundation/var.h"

class CMerlaDriver;
class CommandLock;
struct CScope;

// One entry of a transfer's field list: a field of a work area's table, or
// a calculated entry of SET FIELDS.
struct TransferField {
  CMerlaDriver *driver = nullptr;  // null for a calculated entry
  uint16_t number = 0;             // 0-based
  const CDbSetField::Entry *calculated = nullptr;
  std::string name;
  bool IsBlob() const;
};

// How the fields go: whole records in table order (no list and SET FIELDS
// off), a field map of this table's own fields (the engine still moves the
// records), or record by record (calculated entries, other areas' fields).
enum class FieldListMode { kWholeRecords = 1, kFieldMap, kRecordByRecord };

struct TransferFields {
  FieldListMode mode = FieldListMode::kWholeRecords;
  std::vector<TransferField> fields;
};

// The fields a transfer from `driver` takes: the names given (an Array of
// names, "alias->name" for another area's field; null: none), else the
// SET FIELDS list while it is on, else every field of the table. An
// unknown name is error 25.
TransferFields DecideFieldList(CMerlaDriver &driver, const CVar &names);
// The entries of another area's table or calculated: the ones the engine
// cannot move through a field map.
bool NeedsRecordByRecord(const CMerlaDriver &driver, const std::vector<TransferField> &fields);

// The engine's description of the target field an entry becomes in a table
// of `targetDriver` ("KORAL", "PARADOX"; else the text driver's name).
EngineFieldDescriptor TargetFieldDescriptor(const TransferField &field, const char *targetDriver);

// The request of a table or text file a command names, of the file type,
// with ParseTableOpenName's flags (kResolveWrite for one it writes). Error
// 30 with the name when none results (the dialog or the overwrite question
// cancelled, no database).
TableRequest TargetRequest(const std::string &name, int fileType, uint32_t flags);

// Creates the table with the fields (an existing one is replaced); with
// indexes the source's maintained indexes are made on it too.
void CopyStructure(CMerlaDriver &driver, TableRequest &request, const TransferFields &fields, bool copyIndexes);
// Copies the records of the scope; the number copied.
uint32_t CopyToTable(CMerlaDriver &driver, TableRequest &request, const TransferFields &fields,
                     std::unique_ptr<CScope> scope, bool copyIndexes);

struct AppendResult {
  uint32_t appended = 0;
  uint32_t keyViolations = 0;  // records the table's unique keys refused
};
// Appends the records of the source table, each field from the source
// field of the same name; with a condition only the records it admits
// (evaluated on the record as it will be appended).
AppendResult AppendFrom(CMerlaDriver &driver, TableRequest &request, const CVar *condition);

// A key of SORT: a 0-based field number and its flags.
struct SortKey {
  uint16_t field = 0;
  bool caseInsensitive = false;
  bool descending = false;
};
void SortToTable(CMerlaDriver &driver, TableRequest &request, const std::vector<SortKey> &keys);

// TOTAL ON key TO target: one record per run of equal keys, the numeric
// entries summed (those of `totalled` when given, else every one). The
// number of totalled entries.
int TotalToTable(CMerlaDriver &driver, TableRequest &request, const CVar &keyBlock,
                 const std::vector<std::string> &totalled, std::unique_ptr<CScope> scope);

// JOIN: one target record for each pair of records of this table and the
// other one that the condition admits.
uint32_t JoinWith(CMerlaDriver &driver, TableRequest &request, CMerlaDriver &other, const CVar &condition,
                  const CVar &names);

// ---- Shared with the text transfers ----
// The number format and the date format YYYYMMDD of a text transfer, set
// while the object lives and the engine's own restored afterwards.
class TransferFormats {
 public:
  TransferFormats();
  ~TransferFormats();
  TransferFormats(const TransferFormats &) = delete;
  TransferFormats &operator=(const TransferFormats &) = delete;

 private:
  EngineDateFormat m_dates{};
  EngineNumberFormat m_numbers{};
};

// Whether an append's result is a unique key's refusal (counted, not an end).
bool IsKeyViolation(uint16_t result);
// Shows the final count of an append and of its refused keys.
void ShowAppendCounts(const AppendResult &result);
// The engine's batch move from the source cursor's current record into the
// target cursor (mode append), through a field map when given: per target
// field the source field from 1, 0 for none. At most `limit` records (0:
// all); the number moved.
// With `sideTables` the engine keeps the records it could not add in tables
// of their own and names them there.
struct SideTableNames {
  char problems[261] = {};
  char keyViolations[261] = {};
};
uint32_t BatchMoveRecords(ENGHandle source, ENGHandle target, const std::vector<uint16_t> &map, uint32_t limit,
                          uint32_t *keyViolations, SideTableNames *sideTables = nullptr);
// The records of a copy's scope: with `batch` and no condition, one run the
// engine moves from the scope's first record (`batch` gets the most it may
// move, 0 for all, and answers the number moved), else `copy` for each
// record in scope. The driver is left where the scope left it: the end of
// the table, or the last record a NEXT or RECORD scope took. The number of
// records.
uint32_t CopyScopeRecords(CMerlaDriver &driver, std::unique_ptr<CScope> scope,
                          const std::function<uint32_t(uint32_t limit)> &batch, const std::function<void()> &copy);
// An append's condition, judged on the record as it will be appended.
bool HoldsForRecord(CMerlaDriver &driver, uint8_t *record, const CVar &condition);
// The end of every append: the driver on the last record, the counts shown,
// the command's lock released, and a failure met on the way raised.
void FinishAppend(CMerlaDriver &driver, CommandLock &lock, const AppendResult &counts, uint16_t failure);
