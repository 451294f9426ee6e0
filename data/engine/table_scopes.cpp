// The table driver's side of record scopes: beginning a scope on the current
// record, moving to the next record in scope, ending it, and keeping
// LOCATE's scope for CONTINUE. A NEXT scope counts the records it looks at;
// a WHILE condition that fails ends the scope where it failed.
#include <memory>
#include <string>
#include <vector>

#include "data/engine/command_scope.h"
#include "data/engine/engine_results.h"
#include "data/engine/record_filter.h"
#include "data/engine/table_driver.h"
#include "foundation/message_format.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"

namespace {

constexpr int kErrorRecordOutOfRange = 5;
constexpr int kErrorNoRecordBelowOne = 186;
constexpr int kErrorContinueWithoutLocate = 191;
// The engine's priority of a scope's FOR condition.
constexpr uint16_t kScopeForPriority = 20;
// CONTINUE's status line goes to the output devices.
constexpr int kOutputStatusLine = 3;

}  // namespace

bool CMerlaDriver::BeginScope(std::unique_ptr<CScope> scope) {
  if (m_filterEvaluations > 0) RaiseError(kErrorInsideFilter);
  if (m_scope) EndScope(m_scope->kind, m_scope->kind != kScopeOfLocate);
  CScope &s = *scope;
  // A new LOCATE replaces the one CONTINUE would have gone on with.
  if (s.kind == kScopeOfLocate) m_locateScope.reset();
  if (s.flags & kScopeFromTop) {
    const uint16_t result = GoTop(true);
    if (result && result != kEngEndOfCursor && result != kEngBeginOfCursor) ReportEngineError(result, true);
  }
  if (s.flags & kScopeRecord) {
    const std::string number = std::to_string(s.count);
    if (s.count < 1) RaiseErrorText(kErrorNoRecordBelowOne, number.c_str());
    if (GoToRecord(static_cast<uint32_t>(s.count), true) < 0) RaiseErrorText(kErrorRecordOutOfRange, number.c_str());
    s.done = true;
  }
  EnsureFetched();
  m_scope = std::move(scope);
  if (s.flags & kScopeCurrentOnly) {
    s.done = true;
    return !IsEof();
  }
  if ((s.flags & (kScopeFor | kScopeWhile | kScopeNext | kScopeRecord)) == kScopeFor) {
    const std::vector<uint8_t> tree = ConditionTree(*this, s.forBlock);
    auto filter = std::make_unique<CEngineFilter>(m_cursor);
    // A tree the engine refuses leaves the judging to the scope's own test.
    if (!tree.empty() && filter->Install(kScopeForPriority, tree, nullptr, 0) == 0) s.forFilter = std::move(filter);
  }
  if ((s.flags & kScopeNext) && s.count <= 0) s.done = true;
  if (s.done && !(s.flags & kScopeRecord)) return false;
  if (IsEof()) {
    s.done = true;
    return false;
  }
  return TestScopeRecord();
}

bool CMerlaDriver::CountDownNextScope() {
  if (!m_scope || !(m_scope->flags & kScopeNext)) return false;
  if (--m_scope->count > 0) return false;
  m_scope->done = true;
  m_scope->endReason = kScopeEndNext;
  return true;
}

bool CMerlaDriver::TestScopeRecord() {
  CScope &s = *m_scope;
  for (;;) {
    CountDownNextScope();
    if ((s.flags & kScopeWhile) && !ScopeConditionHolds(s.whileBlock)) {
      s.state = kScopeEnded;
      s.endReason = (s.flags & kScopeRecord) ? kScopeEndRecord : kScopeEndWhile;
      s.done = true;
      return false;
    }
    if (!(s.flags & kScopeFor) || ScopeConditionHolds(s.forBlock)) return true;
    if (s.flags & kScopeRecord) {
      s.state = kScopeEnded;
      s.endReason = kScopeEndRecord;
      return false;
    }
    if (!FetchNextInScope()) return false;
  }
}

bool CMerlaDriver::FetchNextInScope() {
  if (IsEof() || !m_scope || m_scope->done) return false;
  const uint16_t result = SkipNext(true);
  if (IsEof()) {
    m_scope->done = true;
    return false;
  }
  if (result && result != kEngBeginOfCursor) ReportEngineError(result, true);
  return true;
}

bool CMerlaDriver::NextInScope() { return FetchNextInScope() && TestScopeRecord(); }

void CMerlaDriver::EndScope(int32_t kind, bool destroy) {
  if (!m_scope) {
    if (kind == kScopeOfLocate && destroy) m_locateScope.reset();
    return;
  }
  ArmScopeFilters(*m_scope);
  if (m_scope->state != kScopeEnded && kind != kScopeOfLocate) EnsureFetched();
  std::unique_ptr<CScope> ended = std::move(m_scope);
  if (!destroy && ended->kind == kScopeOfLocate) m_locateScope = std::move(ended);
}

void CMerlaDriver::EndScopeQuietly(int32_t kind, bool destroy) {
  // Called while an error already ends the command: a second one would
  // hide it.
  try {
    EndScope(kind, destroy);
  } catch (...) {
    m_scope.reset();
  }
}

void CMerlaDriver::ArmScopeFilters(CScope &scope) {
  if (scope.forFilter) scope.forFilter->Deactivate();
}

void CMerlaDriver::RestartScopeFilters(CScope &scope) {
  if (scope.forFilter) scope.forFilter->Activate();
}

void CMerlaDriver::ContinueLocate() {
  if (!m_locateScope) RaiseError(kErrorContinueWithoutLocate);
  RawModeWhile raw(*this);
  bool found = false;
  CScope &s = *m_locateScope;
  // A scope that NEXT, RECORD or a failed WHILE ended has no more records.
  if (!IsEof() && s.endReason != kScopeEndNext && !(s.flags & kScopeRecord) && s.state != kScopeEnded &&
      BeforeMove()) {
    s.done = false;
    if (m_scope) EndScope(m_scope->kind, true);
    m_scope = std::move(m_locateScope);
    RestartScopeFilters(*m_scope);
    found = NextInScope();
    EndScope(kScopeOfLocate, false);
  }
  SetFound(found);
  AfterMove();
  if (!GetRuntimeSettings().talk) return;
  if (!found)
    RuntimeHost().OutputText("End of LOCATE scope", kOutputStatusLine, 0);
  else if (HasRecordNumbers())
    RuntimeHost().OutputText(FormatMessageText("Record = %d", static_cast<int>(GetRecordNumber())), kOutputStatusLine, 0);
}
