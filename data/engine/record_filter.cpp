// A table filter evaluated record by record inside the engine's moves. An
// error the condition meets rejects the record and is left pending, for the
// driver to raise once the engine call has returned.
#include "data/engine/record_filter.h"

#include "data/engine/engine_results.h"
#include "data/engine/filter_translation.h"
#include "data/engine/table_driver.h"
#include "foundation/runtime_error.h"
#include "script/vm/command_strings.h"

#include <memory>

namespace {

constexpr uint16_t kTableFilterPriority = 5;

}  // namespace

uint16_t EngineAddRecordFilter(ENGHandle cursor, uintptr_t clientData, uint16_t priority, uint16_t canAbort,
                               const void *tree, EngineRecordFilterFunction *callback, ENGHandle *filter) {
  return CallEngine(840, cursor, clientData, priority, canAbort, tree, callback, filter);
}
uint16_t EngineDropRecordFilter(ENGHandle cursor, ENGHandle filter) { return CallEngine(841, cursor, filter); }
uint16_t EngineActivateRecordFilter(ENGHandle cursor, ENGHandle filter) { return CallEngine(842, cursor, filter); }
uint16_t EngineDeactivateRecordFilter(ENGHandle cursor, ENGHandle filter) { return CallEngine(843, cursor, filter); }

CEngineFilter::~CEngineFilter() {
  if (m_handle) EngineDropRecordFilter(m_cursor, m_handle);
}

uint16_t CEngineFilter::Install(uint16_t priority, const std::vector<uint8_t> &tree,
                                EngineRecordFilterFunction *callback, uintptr_t clientData) {
  uint16_t result = EngineAddRecordFilter(m_cursor, clientData, priority, 0, tree.empty() ? nullptr : tree.data(),
                                          callback, &m_handle);
  if (result == 0) result = Activate();
  return result;
}

std::string CMerlaDriver::GetFilterFieldName(uint16_t field) { return m_descriptors.at(field).name; }

uint8_t CMerlaDriver::GetFilterFieldType(uint16_t field) {
  const uint8_t tag = m_koral ? static_cast<uint8_t>(m_logicalTypes.at(field) & 0xFF) : ReadFieldRef(m_fieldRefs.at(field)).tag;
  // The engine would compare the table's bytes with the program's text:
  // while the two sets differ the callback judges text conditions.
  if (NeedsCharConversion() && (tag == 1 || tag == 25)) return 0;
  return tag;
}

std::vector<uint8_t> ConditionTree(CMerlaDriver &owner, const CVar &condition) {
  return TranslateFilterCondition(owner, owner.GetFieldCount(), CVar::GetCodeBlock(condition));
}

CFilter::CFilter(CMerlaDriver &owner, const CVar &condition) : m_owner(owner) {
  CVar::Init(m_condition);
  CVar::Assign(condition, m_condition);
}

CFilter::~CFilter() {
  if (m_handle) EngineDropRecordFilter(m_owner.GetCursor(), m_handle);
  CVar::Release(m_condition);
}

uint16_t CFilter::Activate() {
  // A condition the tree carries whole is judged by the engine alone; any
  // other, or a tree the engine refuses, by the callback.
  const std::vector<uint8_t> tree = ConditionTree(m_owner, m_condition);
  uint16_t result = kEngBadFilterTree;
  if (!tree.empty())
    result = EngineAddRecordFilter(m_owner.GetCursor(), reinterpret_cast<uintptr_t>(this), kTableFilterPriority, 0,
                                   tree.data(), nullptr, &m_handle);
  m_judgedByTree = result == 0;
  if (!m_judgedByTree)
    result = EngineAddRecordFilter(m_owner.GetCursor(), reinterpret_cast<uintptr_t>(this), kTableFilterPriority, 0,
                                   nullptr, &CFilter::Evaluate, &m_handle);
  if (result == 0) result = EngineActivateRecordFilter(m_owner.GetCursor(), m_handle);
  return result;
}

uint16_t CFilter::SetActive(bool active) {
  return active ? EngineActivateRecordFilter(m_owner.GetCursor(), m_handle)
                : EngineDeactivateRecordFilter(m_owner.GetCursor(), m_handle);
}

std::string CFilter::Text() const {
  const char *source = CVar::GetCodeBlockSource(m_condition);
  return source ? source : "";
}

int16_t CFilter::Evaluate(uintptr_t clientData, void *record, uint32_t) {
  CFilter &filter = *reinterpret_cast<CFilter *>(clientData);
  const uint16_t errorBefore = GetErrorWord();
  int truth;
  {
    FilterEvaluationScope scope(filter.m_owner, static_cast<uint8_t *>(record));
    truth = EvalCodeBlockLogical(CVar::GetCodeBlock(filter.m_condition));
  }
  if (truth >= 0) return static_cast<int16_t>(truth);
  PendingError &pending = PendingRuntimeError();
  if (pending.number == 0) pending = PendingError{GetErrorWord(), GetErrorText()};
  SetErrorWord(errorBefore);
  return 0;
}

// ---- The driver's filter ----

void CMerlaDriver::SetFilter(const CVar &condition) {
  RefuseWhileJudged();
  EnsureFetched();
  // The condition is tried once on the current record, so that a condition
  // that cannot work fails here rather than inside every move.
  CVar trial;
  CVar::Init(trial);
  bool ran;
  {
    ConditionEvaluationScope judging(*this);
    ran = EvalCodeBlockValue(CVar::GetCodeBlock(condition), trial);
  }
  const bool logical = ran && (CVar::Flags(trial) & TF_LOGICAL);
  CVar::Release(trial);
  if (!ran) RaiseLastError();
  if (!logical) RaiseError(kStoreTypeMismatch);
  auto filter = std::make_unique<CFilter>(*this, condition);
  if (const uint16_t result = filter->Activate()) {
    filter.reset();
    ReportEngineError(result, true);
  }
  m_filter = std::move(filter);
  RecordEngineFailure(0);
}

void CMerlaDriver::ClearFilter() {
  RefuseWhileJudged();
  m_filter.reset();
  RecordEngineFailure(0);
}

std::string CMerlaDriver::GetFilterText() const { return m_filter ? m_filter->Text() : std::string(); }

void CMerlaDriver::BeginFilterEvaluation(uint8_t *record) {
  m_filterSaved.push_back(FilterSavedState{m_recordBuffer, m_fetched, m_eof, m_bof});
  ++m_filterEvaluations;
  m_recordBuffer = record;
  m_fetched = true;
  m_eof = m_bof = false;
}

void CMerlaDriver::EndFilterEvaluation() {
  const FilterSavedState saved = m_filterSaved.back();
  m_filterSaved.pop_back();
  m_recordBuffer = saved.buffer;
  m_fetched = saved.fetched;
  m_eof = saved.eof;
  m_bof = saved.bof;
  --m_filterEvaluations;
}

void CMerlaDriver::RefuseWhileJudged() const {
  if (m_filterEvaluations > 0) RaiseError(kErrorInsideFilter);
}
