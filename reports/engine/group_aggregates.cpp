// A group's totals: the aggregate expressions its bands' elements register
// before a render, the rows each one totals during it, and the read-ahead
// that gives a header or a detail band the totals of the whole group.
#include "reports/engine/report_group.h"

#include <cmath>

#include "foundation/field_reference.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "reports/engine/report_object.h"
#include "reports/engine/stream_source.h"
#include "script/vm/conversions.h"
#include "script/vm/operators.h"
#include "script/vm/schedule_koral.h"
#include "script/vm/value_stack.h"

namespace {

// Aggregate kinds of the methods.
constexpr int32_t kAggregateSum = 1;
constexpr int32_t kAggregateCount = 2;
constexpr int32_t kAggregateAverage = 3;
constexpr int32_t kAggregateMax = 4;
constexpr int32_t kAggregateMin = 8;
constexpr int32_t kAggregateVariance = 16;
constexpr int32_t kAggregateStdDeviation = 48;
// Compiler message 130: a numeric value was expected.
constexpr int kExpectedNumeric = 130;
constexpr int kExpectedCodeBlock = 139;

bool SkippedByGroupTotals(const CVar &value) {
  return value.tag == TAG_NULL || value.tag == TAG_BLANK_INT || value.tag == TAG_BLANK_FLOAT;
}

int CompareGroupValues(const CVar &left, const CVar &right) {
  PushCopy(left);
  PushCopy(right);
  return CompareTopValues(0);
}

// The larger (or smaller) of the value and what the target holds.
void UpdateGroupExtreme(CVar &target, const CVar &value, bool larger) {
  if (target.tag == TAG_NULL) {
    CVar::Assign(value, target);
    return;
  }
  if (CVar::Flags(value) & TF_BLANK) return;
  if (CVar::Flags(target) & TF_BLANK) {
    CVar::Assign(value, target);
    return;
  }
  const int order = CompareGroupValues(value, target);
  if ((larger && (order == kCompareGreater || order == kCompareUnordered)) ||
      (!larger && order == kCompareLess))
    CVar::Assign(value, target);
}

long double GroupVariance(const CAccumulator &a) {
  if (a.count <= 1) return 0;
  return (a.squares - a.sum * a.sum / a.count) / (a.count - 1);
}

}  // namespace

CAccumulator *CReportGroup::FindAccumulator(const char *source) {
  for (auto &accumulator : m_accumulators)
    if (accumulator->source == (source ? source : "")) return accumulator.get();
  return nullptr;
}

void CReportGroup::ResetAccumulators() {
  for (auto &accumulator : m_accumulators) accumulator->Reset();
}

void CReportGroup::AccumulateRow(CAccumulator &a) {
  ISupports *face = ScriptObject();
  TaskResult result = GetTaskQueue()->RunNow(face, CVar::GetCodeRef(a.expression), {});
  if (!result) return;
  // A field reference totals the field's value on this row, and the largest
  // and smallest keep that value, not a reference that moves with the rows.
  ScopedCell read;
  CVar::Assign(**result, *read);
  if (CVar::Flags(*read) & TF_FIELD) {
    if (CVar::Flags(*read) & TF_MEMO) MemoFieldToString(*read);
    else FieldRefToValue(*read);
  }
  const CVar &value = *read;
  if (SkippedByGroupTotals(value)) return;
  // Integers, floats and numeric field values alike are totalled by value.
  const long double number = CVar::Flags(value) & TF_NUMERIC ? ValueToFloat(value) : 0;
  if (a.kinds & kAccumulateSum) a.sum += number;
  if (a.kinds & kAccumulateCount) ++a.count;
  if (a.kinds & kAccumulateMax) UpdateGroupExtreme(a.maximum, value, true);
  if (a.kinds & kAccumulateMin) UpdateGroupExtreme(a.minimum, value, false);
  if (a.kinds & kAccumulateSquares) {
    if (!(a.kinds & kAccumulateCount)) ++a.count;
    if (!(a.kinds & kAccumulateSum)) a.sum += number;
    a.squares += number * number;
  }
}

void CReportGroup::AccumulateGroup() {
  if (m_preScanned) return;
  for (auto &accumulator : m_accumulators) AccumulateRow(*accumulator);
}

void CReportGroup::StartGroup(CStreamSource *source) {
  m_preScanned = false;
  ResetAccumulators();
  m_source = source;
  CVar::SetBlank(m_startRow, TAG_NULL, 0);
  if (source) source->CurrentBookmark(m_startRow);
}

// Totals asked for where the group's rows are not all accumulated yet (a
// header, a detail band): rather than the rows so far, the group's rows are
// read ahead over the stream source's own rowset, from the group's first
// row to its last, and the rowset goes back where it was. Each row is then
// counted once, header, detail and footer show the same totals, and no work
// area of the session moves.
void CReportGroup::PreScan() {
  ResetAccumulators();
  m_preScanned = true;
  std::vector<CStreamSource *> sources;
  if (m_reportLevel) {
    auto *report = GetInterfaceAs<CReport>(m_container ? m_container->GetScriptObject() : nullptr, IID_CReport);
    if (report) sources = report->StreamSources();
  } else if (m_source) {
    sources.push_back(m_source);
  }
  for (CStreamSource *source : sources) {
    ScopedCell kept;
    if (!source->CurrentBookmark(*kept)) {
      // Without a rowset a run prints one detail band: one row.
      AccumulateGroup();
      m_preScanned = true;
      continue;
    }
    const bool fromStart = m_reportLevel || m_startRow.tag == TAG_NULL;
    if (fromStart) source->MoveToFirstRow();
    else source->GoToBookmark(m_startRow);
    // The level of this group in its source: rows count until it or a
    // group outside it changes value.
    size_t level = 0;
    while (!m_reportLevel && level < source->Groups().size() && source->Groups()[level] != this) ++level;
    m_preScanned = false;
    while (!source->AtEndOfRowset() && (m_reportLevel || !source->GroupsChangeUpTo(level))) {
      AccumulateGroup();
      if (!source->StepRowset()) break;
    }
    m_preScanned = true;
    source->GoToBookmark(*kept);
  }
}

void CReportGroup::Aggregate(CVar &expression, int32_t kind, CVar &result) {
  if (!(CVar::Flags(expression) & TF_CODE)) {
    RaiseTypeError(kExpectedCodeBlock);
    return;
  }
  if (m_container && m_container->IsRendering()) {
    if (!m_inFooter && !m_preScanned) PreScan();
    CAccumulator *a = FindAccumulator(CVar::GetCodeBlockSource(expression));
    if (!a) return;
    switch (kind) {
      case kAggregateSum: CVar::SetFloat(result, a->sum); break;
      case kAggregateCount: CVar::SetInt(result, a->count); break;
      case kAggregateAverage: CVar::SetFloat(result, a->count ? a->sum / a->count : 0); break;
      case kAggregateMax: CVar::Assign(a->maximum, result); break;
      case kAggregateMin: CVar::Assign(a->minimum, result); break;
      case kAggregateVariance: CVar::SetFloat(result, GroupVariance(*a)); break;
      case kAggregateStdDeviation: CVar::SetFloat(result, std::sqrt(GroupVariance(*a))); break;
      default: break;
    }
    return;
  }
  // Outside a render (the elements' pre-evaluation): the expression is
  // tried once and registered.
  m_preScanned = false;
  m_inFooter = false;
  TaskResult value = GetTaskQueue()->RunNow(ScriptObject(), CVar::GetCodeRef(expression), {});
  if (!value) return;
  const bool wantsNumber = kind != kAggregateCount && kind != kAggregateMax && kind != kAggregateMin;
  if (wantsNumber && !SkippedByGroupTotals(**value) && !(CVar::Flags(**value) & TF_NUMERIC)) {
    value.reset();
    RaiseTypeError(kExpectedNumeric);
    return;
  }
  const char *source = CVar::GetCodeBlockSource(expression);
  uint32_t kinds = 0;
  switch (kind) {
    case kAggregateSum: kinds = kAccumulateSum; break;
    case kAggregateCount: kinds = kAccumulateCount; break;
    case kAggregateAverage: kinds = kAccumulateSum | kAccumulateCount; break;
    case kAggregateMax: kinds = kAccumulateMax; break;
    case kAggregateMin: kinds = kAccumulateMin; break;
    default: kinds = kAccumulateSquares; break;
  }
  if (CAccumulator *existing = FindAccumulator(source)) {
    existing->kinds |= kinds;
    return;
  }
  auto accumulator = std::make_unique<CAccumulator>();
  accumulator->kinds = kinds;
  CVar::Assign(expression, accumulator->expression);
  accumulator->source = source ? source : "";
  m_accumulators.push_back(std::move(accumulator));
}

void CReportGroup::AgSum(CVar *result, CVar *expression) {
  CVar::SetBlank(*result, TAG_BLANK_FLOAT, 0);
  Aggregate(*expression, kAggregateSum, *result);
}

void CReportGroup::AgAverage(CVar *result, CVar *expression) {
  CVar::SetBlank(*result, TAG_BLANK_FLOAT, 0);
  Aggregate(*expression, kAggregateAverage, *result);
}

void CReportGroup::AgCount(CVar *result, CVar *expression) {
  CVar::SetBlank(*result, TAG_BLANK_INT, 0);
  Aggregate(*expression, kAggregateCount, *result);
}

void CReportGroup::AgMax(CVar *result, CVar *expression) {
  CVar::SetBlank(*result, TAG_NULL, 0);
  Aggregate(*expression, kAggregateMax, *result);
}

void CReportGroup::AgMin(CVar *result, CVar *expression) {
  CVar::SetBlank(*result, TAG_NULL, 0);
  Aggregate(*expression, kAggregateMin, *result);
}

void CReportGroup::AgVariance(CVar *result, CVar *expression) {
  CVar::SetBlank(*result, TAG_BLANK_FLOAT, 0);
  Aggregate(*expression, kAggregateVariance, *result);
}

void CReportGroup::AgStdDeviation(CVar *result, CVar *expression) {
  CVar::SetBlank(*result, TAG_BLANK_FLOAT, 0);
  Aggregate(*expression, kAggregateStdDeviation, *result);
}
