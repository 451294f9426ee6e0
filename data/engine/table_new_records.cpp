// New records of a table driver: a blank record appended or inserted at the
// current record, its fields filled from the script variables of the same
// names when asked, and a new record that starts as a copy of a neighbour
// (SET CARRY), memos included, before it is added.
#include <algorithm>
#include <utility>
#include <vector>

#include "data/engine/engine_results.h"
#include "data/engine/field_list.h"
#include "data/engine/relation_layer.h"
#include "data/engine/table_driver.h"
#include "data/engine/transaction_log.h"
#include "foundation/name_table.h"
#include "foundation/runtime_settings.h"

namespace {

constexpr int kModeAppend = 3;
constexpr int kModeAfter = 4;
constexpr int kModeBefore = 5;

constexpr uint16_t kLockFieldType = 519;

// Whether a new record copies the field: with a field list in force only
// the fields it lists, else every field; never what no script may store
// (a read-only field, the lock field the engine keeps).
bool CarriesField(const CVar &reference, const EngineFieldDescriptor &descriptor) {
  if ((ReadFieldRef(reference).flags & kFieldReadOnly) || descriptor.type == kLockFieldType) return false;
  CDbSetField &list = CurrentFieldList();
  return !(GetRuntimeSettings().fieldsOn && list.Count() > 0) || list.IsInFieldList(reference);
}

// A field's value as a store takes it again: memos as their text.
CVar CopyOfField(CMerlaDriver &driver, const CVar &reference) {
  CVar value;
  CVar::Init(value);
  if (IsBlobFieldTag(ReadFieldRef(reference).tag)) {
    const std::string text = driver.ReadMemoText(reference, true);
    if (text.empty())
      CVar::SetBlank(value, TAG_BLANK_STRING, 0);
    else
      CVar::SetString(value, text.data(), static_cast<int32_t>(text.size()));
  } else {
    FieldValueOf(driver, reference, value);
  }
  return value;
}

}  // namespace

void CMerlaDriver::AssignFieldsFromVariables() {
  std::vector<CVar> fields;
  CurrentFieldList().CopyVisibleFields(fields);
  for (const CVar &reference : fields) {
    const FieldRefParts parts = ReadFieldRef(reference);
    if (parts.slot != static_cast<int16_t>(m_slot) || (IsBlobFieldTag(parts.tag) && !IsTextMemo(parts))) continue;
    const int16_t name = LookupName(m_descriptors[parts.number].name);
    const CVar *variable = name >= 0 ? NameVariable(name) : nullptr;
    if (!variable) continue;
    AssignField(reference, variable->tag == TAG_REFERENCE ? *variable->w0.cell : *variable);
  }
}

void CMerlaDriver::FillNewRecord(bool parentKey, bool fromVariables) {
  try {
    if (parentKey) CopyParentKeyToNewChild(*this);
    if (fromVariables) AssignFieldsFromVariables();
  } catch (...) {
    DropBufferedRecord();
    throw;
  }
}

uint16_t CMerlaDriver::AppendBlank(bool fromVariables) {
  BeginBufferedRecord();
  FillNewRecord(true, fromVariables);
  return InsertBufferedRecord();
}

uint16_t CMerlaDriver::InsertBlank(bool before, bool fromVariables) {
  // An insert moves every later record: it is maintenance work, like PACK.
  RequireMaintenance(true);
  // The indexes point at record numbers, so an indexed table takes its new
  // record at the end.
  if (HasIndexes()) return AppendBlank(fromVariables);
  RequireNoTransaction();
  BeginBufferedRecord(before ? kModeBefore : kModeAfter);
  FillNewRecord(false, fromVariables);
  const uint16_t result = InsertRecordCopy(before);
  if (result == 0 && GetRuntimeSettings().flushAfterAppend) FlushTable();
  return result;
}

uint16_t CMerlaDriver::InsertRecordCopy(bool before) {
  // Moving on to the record the new one goes before reads that record into
  // the buffer, so the new one waits aside.
  const std::vector<uint8_t> record(m_recordBuffer, m_recordBuffer + m_properties.recordSize);
  m_buffered = false;
  if (!before && !m_eof) SkipNext(false);
  ResetMoveState();
  std::copy(record.begin(), record.end(), m_recordBuffer);
  uint16_t result =
      m_koral ? EngineOrdinal831(m_cursor, m_recordBuffer) : EngineInsertRecord(m_cursor, 0, m_recordBuffer);
  m_recordCountValid = false;
  if (result == 0) result = FetchWhereRetained();
  if (result == 0) LogCurrentTableChange(*this, kLogAppended);
  RecordEngineFailure(result);
  if (result) {
    // The buffer holds the record that was refused: the current one is
    // read again.
    m_fetched = false;
    ReportEngineError(result, true);
  }
  return result;
}

void CMerlaDriver::BeginAppendCopy(int mode) {
  FreeAllBlobs();
  CommitRecord();
  EnsureFetched();
  std::vector<uint8_t> back(GetBookmarkSize());
  const bool comeBack = mode == kModeBefore && GetBookmark(back.data()) == 0;
  bool source = false;
  if (GetRuntimeSettings().carry) {
    if (mode == kModeAppend || HasOrder())
      source = GoBottom(false) == 0 && !m_eof;
    else if (mode == kModeBefore)
      source = SkipPrior() == 0 && !m_bof;
    else
      source = !AtPhantomRecord();
  }
  std::vector<std::pair<const CVar *, CVar>> values;
  if (source)
    for (size_t n = 0; n < m_fieldRefs.size(); ++n)
      if (CarriesField(m_fieldRefs[n], m_descriptors[n]))
        values.emplace_back(&m_fieldRefs[n], CopyOfField(*this, m_fieldRefs[n]));
  if (comeBack) GoToBookmark(back.data());
  try {
    BeginBufferedRecord(mode);
    for (auto &[reference, value] : values) AssignField(*reference, value);
  } catch (...) {
    for (auto &entry : values) CVar::Release(entry.second);
    if (m_buffered) DropBufferedRecord();
    throw;
  }
  for (auto &entry : values) CVar::Release(entry.second);
}
