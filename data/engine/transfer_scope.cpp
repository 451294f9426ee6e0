// The scope of the copying commands: a record is in scope while the WHILE
// condition holds and NEXT's count lasts, and is taken when the FOR
// condition admits it. A NEXT scope counts the current record as its first.
#include "data/engine/transfer_scope.h"

#include <string>

#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "foundation/runtime_error.h"
#include "script/vm/command_strings.h"

namespace {
constexpr int kErrorRecordOutOfRange = 5;
}

TransferScope::TransferScope(CMerlaDriver &driver, TransferScopeKind kind, int32_t count, const CVar *forBlock,
                             const CVar *whileBlock)
    : m_driver(driver), m_kind(kind), m_count(count), m_for(forBlock), m_while(whileBlock) {}

// A negative result marks a failed evaluation. It is raised here, since taking it for false would
// quietly end a WHILE scope or drop a record from a FOR.
bool TransferScope::Holds(const CVar &block) const {
  const int truth = EvalCodeBlockLogical(CVar::GetCodeBlock(block));
  if (truth < 0) RaiseLastError();
  return truth == 1;
}

// NEXT and REST take neither branch, so their run starts wherever the cursor already stands.
void TransferScope::BeginRun() {
  if (m_kind == TransferScopeKind::kAll) {
    const uint16_t result = m_driver.GoTop(false);
    // End of cursor is let through: SettleOnRecord then meets the end of the table and reports an
    // empty scope.
    if (result && result != kEngEndOfCursor) ReportEngineError(result, true);
  } else if (m_kind == TransferScopeKind::kRecord) {
    if (m_driver.GoToRecord(static_cast<uint32_t>(m_count), false) < 0)
      RaiseErrorText(kErrorRecordOutOfRange, std::to_string(m_count).c_str());
  }
  m_driver.EnsureFetched();
}

uint32_t TransferScope::RunLimit() const {
  if (m_kind == TransferScopeKind::kRecord) return 1;
  if (m_kind == TransferScopeKind::kNext) return m_count > 0 ? static_cast<uint32_t>(m_count) : 0;
  return 0;
}

bool TransferScope::BeginScope() {
  m_seen = 0;
  // Decided before BeginRun, so NEXT 0 neither moves the cursor nor evaluates a condition.
  m_done = m_kind == TransferScopeKind::kNext && m_count <= 0;
  if (m_done) return false;
  BeginRun();
  return SettleOnRecord();
}

bool TransferScope::NextInScope() {
  if (m_done || m_kind == TransferScopeKind::kRecord) return false;
  // Tested before the skip, so the cursor stays on the last record counted.
  if (m_kind == TransferScopeKind::kNext && m_seen >= m_count) return false;
  m_driver.SkipNext(false);
  return SettleOnRecord();
}

bool TransferScope::SettleOnRecord() {
  for (;;) {
    if (m_driver.IsEof() || (m_while && !Holds(*m_while))) {
      m_done = true;
      return false;
    }
    // Counted before FOR is asked, so rejected records use up NEXT's count too. With NEXT 3 and a
    // FOR admitting only the second record, BeginScope returns true at m_seen 2; NextInScope then
    // rejects the third and ends at 3.
    ++m_seen;
    if (!m_for || Holds(*m_for)) return true;
    if (m_kind == TransferScopeKind::kRecord || (m_kind == TransferScopeKind::kNext && m_seen >= m_count)) {
      m_done = true;
      return false;
    }
    m_driver.SkipNext(false);
  }
}
