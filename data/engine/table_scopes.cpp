// The table driver's side of record scopes: beginning a scope on the current
// record, moving to the next record in scope, ending it, and parking the
// scopes that outlive their command (LOCATE's for CONTINUE, kinds 3 and 4)
// until they are made active again or released. A NEXT scope counts the
// records it looks at; a WHILE condition that fails ends the scope there.
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/engine/bookmark_value.h"
#include "data/engine/command_scope.h"
#include "data/engine/engine_results.h"
#include "data/engine/record_filter.h"
#include "data/engine/retention_layer.h"
#include "data/engine/table_driver.h"
#include "foundation/compiler_messages.h"
#include "foundation/message_format.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"

namespace {

constexpr int kTableScopesErrorRecordOutOfRange = 5;
constexpr int kErrorNoRecordBelowOne = 186;
constexpr int kErrorContinueWithoutLocate = 191;
constexpr int kErrorForeignBookmark = 184;
// The engine's priority of a scope's FOR condition.
constexpr uint16_t kScopeForPriority = 20;
// CONTINUE's status line goes to the output devices.
constexpr int kOutputStatusLine = 3;
constexpr int kLocateScopeEndedText = 0;   // message text: nothing more found
constexpr int kLocateFoundRecordText = 52;  // message text: the record found, "%ld"

// LOCATE's scope and those of kind 4 wait, parked, while another scope runs.
bool IsResumable(int32_t kind) { return kind == kScopeOfLocate || kind == kScopeResumable; }

}  // namespace

std::unique_ptr<CScope> *CMerlaDriver::ParkedScope(int32_t kind) {
  switch (kind) {
    case kScopeOfLocate: return &m_parkedScopes[0];
    case kScopeKept: return &m_parkedScopes[1];
    case kScopeResumable: return &m_parkedScopes[2];
    default: return nullptr;
  }
}

bool CMerlaDriver::BeginScope(std::unique_ptr<CScope> scope) {
  RefuseWhileJudged();
  if (m_scope) EndScope(m_scope->kind, !IsResumable(m_scope->kind));
  CScope &s = *scope;
  // A new LOCATE replaces the one CONTINUE would have gone on with, and so
  // for the other kinds that are parked.
  if (std::unique_ptr<CScope> *parked = ParkedScope(s.kind)) parked->reset();
  if ((s.flags & kScopeFromTop) && (s.kind != kScopeFromCurrent || (s.flags & kScopeFor))) {
    const uint16_t result = GoTop(true);
    if (result && result != kEngEndOfCursor && result != kEngBeginOfCursor) ReportEngineError(result, true);
  }
  // A blank bookmark names no record: the scope has none.
  bool hasRecord = true;
  if (s.flags & kScopeRecord) {
    s.done = true;
    if (s.recordValue.tag != TAG_NULL) {
      hasRecord = GoToBookmarkValue(s.recordValue);
    } else {
      const std::string number = std::to_string(s.count);
      if (s.count < 1) RaiseErrorText(kErrorNoRecordBelowOne, number.c_str());
      if (GoToRecord(static_cast<uint32_t>(s.count), true) < 0) RaiseErrorText(kTableScopesErrorRecordOutOfRange, number.c_str());
    }
  }
  EnsureFetched();
  m_scope = std::move(scope);
  if (!hasRecord) return false;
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

// A bookmark value holds the bookmark of the cursor that took it after a
// 48-byte header laid out as the retention layer's own: a cursor with the
// layer takes the value from its start, one without it the bookmark after
// the header. The engine would take another table's bookmark of the same
// length for a record number of this one, so the rowset that took it must
// be open on this table.
bool CMerlaDriver::GoToBookmarkValue(const CVar &value) {
  if (value.tag != TAG_POINTER_PAIR) return false;
  const auto *block = static_cast<const uint8_t *>(value.w0.block);
  uint16_t length = 0, rowset = 0;
  std::memcpy(&length, block + kBookmarkLength, sizeof length);
  std::memcpy(&rowset, block + kBookmarkRowset, sizeof rowset);
  EngineCursorProperties taken{};
  const ENGHandle cursor = RowsetCursorOf(rowset);
  const bool sameTable = cursor && EngineGetCursorProperties(cursor, &taken) == 0 &&
                         strcasecmp(taken.tableName, m_properties.tableName) == 0;
  const uint16_t size = GetBookmarkSize();
  const size_t start = length == size ? 0 : length == size + kBookmarkLengthExtra ? kBookmarkData : SIZE_MAX;
  const uint16_t result = !sameTable || start == SIZE_MAX ? kEngNoEqualKey : GoToBookmark(block + start);
  if (result == kEngNoEqualKey) RaiseError(kErrorForeignBookmark);
  if (result) ReportEngineError(result, true);
  return true;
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
    if ((s.flags & kScopeWhile) && !ScopeConditionHolds(*this, s.whileBlock)) {
      s.state = kScopeEnded;
      s.endReason = (s.flags & kScopeRecord) ? kScopeEndRecord : kScopeEndWhile;
      s.done = true;
      return false;
    }
    if (!(s.flags & kScopeFor) || ScopeConditionHolds(*this, s.forBlock)) return StandsInView(s);
    if (s.flags & kScopeRecord) {
      s.state = kScopeEnded;
      s.endReason = kScopeEndRecord;
      return false;
    }
    if (!FetchNextInScope()) return false;
  }
}

// A scope over ALL of kind 2 begins where the cursor stands, and the
// retention layer keeps a record readable there after the filters have left
// it out: such a scope goes on from the next record in view, or from the one
// before when none follows, and answers whether it could move.
bool CMerlaDriver::StandsInView(const CScope &s) {
  if (s.flags != kScopeFromTop || s.kind != kScopeFromCurrent) return true;
  std::vector<uint8_t> record(GetRecordSize());
  uint16_t result = EngineFetchCurrentRecord(m_cursor, 0, record.data(), nullptr);
  if (result == 0) result = ApplyRecordFilter(*this, 0, record.data(), nullptr);
  if (result == 0 || result == kEngNotApplicable) return true;
  if (SkipNext(false) == 0 && !IsEof()) return true;
  return SkipPrior() == 0 && !IsBof();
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
    if (destroy && IsResumable(kind)) ParkedScope(kind)->reset();
    return;
  }
  ArmScopeFilters(*m_scope);
  if (m_scope->state != kScopeEnded && kind != kScopeOfLocate) EnsureFetched();
  std::unique_ptr<CScope> ended = std::move(m_scope);
  if (std::unique_ptr<CScope> *parked = ParkedScope(ended->kind); parked && !destroy) *parked = std::move(ended);
}

void CMerlaDriver::ParkScope(int32_t kind) {
  if (!IsResumable(kind) || !m_scope || m_scope->kind != kind) return;
  ArmScopeFilters(*m_scope);
  *ParkedScope(kind) = std::move(m_scope);
}

void CMerlaDriver::ResumeScope(int32_t kind) {
  if (!IsResumable(kind) || (m_scope && m_scope->kind == kind)) return;
  std::unique_ptr<CScope> &parked = *ParkedScope(kind);
  if (!parked) return;
  if (m_scope) EndScope(m_scope->kind, !IsResumable(m_scope->kind));
  m_scope = std::move(parked);
  RestartScopeFilters(*m_scope);
}

void CMerlaDriver::ReleaseScope(const CScope *scope) {
  if (m_scope.get() == scope) m_scope.reset();
  for (std::unique_ptr<CScope> &parked : m_parkedScopes)
    if (parked.get() == scope) parked.reset();
}

void CMerlaDriver::EndScopeQuietly(int32_t kind, bool destroy) {
  // A command a condition of this driver ran failed: the scope in force is
  // the one of the command whose condition that is, and stays.
  if (IsJudged()) return;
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
  const std::unique_ptr<CScope> &kept = *ParkedScope(kScopeOfLocate);
  if (!kept) RaiseError(kErrorContinueWithoutLocate);
  RawModeWhile raw(*this);
  bool found = false;
  CScope &s = *kept;
  // A scope that NEXT, RECORD or a failed WHILE ended has no more records.
  if (!IsEof() && s.endReason != kScopeEndNext && !(s.flags & kScopeRecord) && s.state != kScopeEnded &&
      BeforeMove()) {
    // The scope of a command whose expression runs this CONTINUE steps
    // aside for the search and is in force again after it, also when the
    // search fails.
    struct ScopeAside {
      CMerlaDriver &driver;
      std::unique_ptr<CScope> scope;
      ~ScopeAside() {
        if (driver.m_scope && driver.m_scope->kind == kScopeOfLocate) driver.EndScopeQuietly(kScopeOfLocate, false);
        if (!scope) return;
        driver.m_scope = std::move(scope);
        driver.RestartScopeFilters(*driver.m_scope);
      }
    } aside{*this, m_scope && m_scope->kind != kScopeOfLocate ? std::move(m_scope) : nullptr};
    if (aside.scope) ArmScopeFilters(*aside.scope);
    s.done = false;
    ResumeScope(kScopeOfLocate);
    found = NextInScope();
    EndScope(kScopeOfLocate, false);
  }
  SetFound(found);
  AfterMove();
  if (!GetRuntimeSettings().talk) return;
  // The status line of a console is a line of its own.
  if (!found) {
    RuntimeHost().EndOutputLine();
    RuntimeHost().OutputText(CompilerMessage(kLocateScopeEndedText), kOutputStatusLine, 0);
  } else if (HasRecordNumbers()) {
    RuntimeHost().EndOutputLine();
    RuntimeHost().OutputText(FormatMessageText(CompilerMessage(kLocateFoundRecordText),
                                               static_cast<long>(GetRecordNumber())),
                             kOutputStatusLine, 0);
  }
}
