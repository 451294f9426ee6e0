// How a table driver moves through its table and says where it stands: the
// xBase rules for the beginning and end of the table, record numbers and the
// record count, deleted records, bookmarks, and the lazy fetching that lets a
// run of moves skip copying records nobody looks at.
#include <cstring>

#include "data/engine/engine_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/relation_layer.h"
#include "data/engine/retention_layer.h"
#include "data/engine/table_driver.h"
#include "foundation/runtime_error.h"

namespace {

constexpr int kTableNavigationErrorAtEnd = 4;
constexpr int kErrorRecordUnreadable = 31;
constexpr int kErrorNoRecordNumbers = 236;

// Related tables follow a move with their changes written first.
void CommitChildren(CMerlaDriver &driver) {
  if (!HasActiveRelations(driver)) return;
  for (int i = 0; i < GetChildCount(driver); ++i) {
    CMerlaDriver &child = *GetChildDriver(driver, i);
    child.CommitRecord();
    CommitChildren(child);
  }
}

}  // namespace

void CMerlaDriver::TakeRecordNumber() {
  switch (m_properties.numbering) {
    case 0: m_recordNumber = m_recordProperties.recordNumber; break;
    case 1: m_recordNumber = m_recordProperties.sequenceNumber; break;
    default: m_recordNumber = 0; break;
  }
}

void CMerlaDriver::NoteFetch(uint16_t result) {
  m_bof = result == kEngBeginOfCursor;
  m_eof = result == kEngEndOfCursor;
  if (result == 0) {
    TakeRecordNumber();
    m_propertiesValid = true;
  } else if (m_bof) {
    m_recordNumber = 1;
  } else if (m_eof) {
    m_recordNumber = GetRecordCount() + 1;
  }
  m_fetched = true;
  m_previouslyFetched = true;
  m_skipWithoutReading = false;
  m_relationStale = false;
}

void CMerlaDriver::MarkRelationStale() {
  m_fetched = m_propertiesValid = false;
  m_relationStale = true;
}

void CMerlaDriver::CompletePendingPositioning() {
  if (m_cursorState != 1) return;
  const uint16_t result = EngineFetchNextRecord(m_cursor, 0, nullptr, nullptr);
  if (result == 0) {
    m_bof = m_eof = false;
    m_cursorState = 0;
  } else if (result == kEngEndOfCursor) {
    m_eof = true;
  } else {
    ReportEngineError(result, true);
  }
}

uint16_t CMerlaDriver::FetchCurrent() {
  const uint16_t result = EngineFetchCurrentRecord(m_cursor, 0, m_recordBuffer, &m_recordProperties);
  NoteFetch(result);
  return result;
}

uint16_t CMerlaDriver::FetchWhereRetained() {
  const uint16_t result = ReadThroughRetention(*this, 0, m_recordBuffer, &m_recordProperties);
  if (result == kEngNotApplicable) return FetchCurrent();
  NoteFetch(result);
  return result;
}

void CMerlaDriver::EnsureFetched() {
  if (!m_fetched) {
    CompletePendingPositioning();
    FetchCurrent();
  }
  m_skipWithoutReading = false;
}

bool CMerlaDriver::AtPhantomRecord() { return m_eof || (m_bof && m_recordCount == 0); }

void CMerlaDriver::ResetMoveState() {
  // Every move, append and insert comes here first.
  RefuseWhileJudged();
  CommitRecord();
  // A related table's changes are written before it follows this move.
  CommitChildren(*this);
  FreeAllBlobs();
  m_found = false;
  m_previouslyFetched = m_fetched;
  m_fetched = false;
  m_propertiesValid = false;
  m_cursorState = 0;
  m_lastMoveDirection = 2;
}

// No table windows exist yet to ask or tell: a move is always allowed and
// nobody is notified.
bool CMerlaDriver::BeforeMove() {
  ResetMoveState();
  return true;
}

void CMerlaDriver::AfterMove() {}

void CMerlaDriver::EnterEndState() {
  m_fetched = m_previouslyFetched = m_propertiesValid = false;
  m_eof = true;
  EngineMoveCursorEnd(m_cursor);
}

uint16_t CMerlaDriver::GoTop(bool events) {
  if (events) {
    if (!BeforeMove()) return 0;
  } else {
    ResetMoveState();
  }
  uint16_t result = EngineMoveCursorBeginning(m_cursor);
  if (result == 0) {
    if (m_standard) {
      result = SkipNext(false);
    } else {
      m_cursorState = 1;
    }
  }
  m_lastMoveDirection = 0;
  RecordEngineFailure(result);
  if (events) AfterMove();
  return result;
}

uint16_t CMerlaDriver::GoBottom(bool events) {
  if (events) {
    if (!BeforeMove()) return 0;
  } else {
    ResetMoveState();
  }
  uint16_t result = EngineMoveCursorEnd(m_cursor);
  if (result == 0) result = SkipPrior();
  if (result == kEngBeginOfCursor) {
    EnterEndState();
    result = kEngEndOfCursor;
  }
  m_lastMoveDirection = 1;
  RecordEngineFailure(result);
  if (events) AfterMove();
  return result;
}

uint16_t CMerlaDriver::SkipNext(bool events) {
  CompletePendingPositioning();
  if (events) {
    if (m_eof) RaiseError(kTableNavigationErrorAtEnd);
    if (!BeforeMove()) return 0;
  } else {
    ResetMoveState();
  }
  uint16_t result;
  if (m_skipWithoutReading) {
    result = EngineFetchNextRecord(m_cursor, 0, nullptr, nullptr);
    m_bof = result == kEngBeginOfCursor;
    m_eof = result == kEngEndOfCursor;
  } else {
    result = EngineFetchNextRecord(m_cursor, 0, m_recordBuffer, &m_recordProperties);
    NoteFetch(result);
  }
  // A filter's callback that failed inside the fetch left its error pending.
  RaisePendingRuntimeError();
  RecordEngineFailure(result);
  if (events) {
    AfterMove();
    m_skipWithoutReading = true;
  }
  return result;
}

uint16_t CMerlaDriver::SkipPrior() {
  ResetMoveState();
  uint16_t result = EngineFetchPriorRecord(m_cursor, 0, nullptr, nullptr);
  const uint16_t current = FetchCurrent();
  if (result == 0) result = current;
  RaisePendingRuntimeError();
  RecordEngineFailure(result);
  return result;
}

uint16_t CMerlaDriver::SkipRecords(int32_t count, bool events) {
  CompletePendingPositioning();
  if (events) {
    if (!BeforeMove()) return 0;
  } else {
    ResetMoveState();
  }
  uint16_t result = EngineFetchRecordAtRelativeDistance(m_cursor, count, 0, nullptr, nullptr);
  if (result == kEngBeginOfCursor) {
    result = SkipNext(false);
    FetchCurrent();
    m_bof = true;
  } else {
    const uint16_t current = FetchCurrent();
    if (result == 0) result = current;
  }
  RaisePendingRuntimeError();
  RecordEngineFailure(result);
  if (events) AfterMove();
  return result;
}

int32_t CMerlaDriver::GoToRecord(uint32_t number, bool events) {
  if (events) {
    if (!BeforeMove()) return 0;
  } else {
    ResetMoveState();
  }
  // Tables numbered by sequence (Paradox) go to the n-th record of their order.
  if (m_properties.numbering != 0 && m_properties.numbering != 1) RaiseError(kErrorNoRecordNumbers);
  const uint16_t result =
      m_properties.numbering == 1 ? EngineOrdinal222(m_cursor, number) : EngineOrdinal239(m_cursor, number);
  RecordEngineFailure(result);
  int32_t answer = 0;
  if (result == 0) {
    if (FetchWhereRetained() != 0) {
      EnterEndState();
      RaiseError(kErrorRecordUnreadable);
    }
  } else {
    if (result == kEngEndOfCursor) m_eof = true;
    answer = -1;
  }
  if (events) AfterMove();
  return answer;
}

uint16_t CMerlaDriver::GoToBookmark(const void *bookmark) {
  if (!BeforeMove()) return 1;
  uint16_t result = EngineGoBookmark(m_cursor, bookmark);
  if (result == 0) result = FetchCurrent();
  RecordEngineFailure(result);
  AfterMove();
  return result;
}

uint16_t CMerlaDriver::GetBookmark(void *buffer) {
  EnsureFetched();
  return EngineGetBookmark(m_cursor, buffer);
}

int CMerlaDriver::CompareBookmarks(const void *a, const void *b) {
  int16_t order = 0;
  if (EngineCompareBookmarks(m_cursor, a, b, &order)) return 5;
  return order == 2 ? 0 : order;
}

uint16_t CMerlaDriver::RereadRecord() {
  m_modified = false;
  const uint16_t result = FetchCurrent();
  m_cursorState = 0;
  return result;
}

uint16_t CMerlaDriver::RefreshTable(bool reopen) {
  if (m_queryAnswer || m_temporary) return 0;
  BeforeMove();
  uint16_t result = 0;
  if (reopen || m_properties.numbering == -2) {
    // Closing would unlink the table's relations, or pull the cursor from
    // under the filter being judged: the table stays as it is.
    if (GetChildCount(*this) > 0 || IsInRelation(*this) || m_filterEvaluations > 0) {
      if (!reopen) RaiseError(kErrorInsideFilter);
    } else {
      const uint16_t mode = ReopenMode();
      result = SuspendTable();
      if (result == 0) result = ResumeTable(nullptr, mode);
    }
  } else {
    const uint16_t refreshed = EngineRefreshCursor(m_cursor);
    if (refreshed && refreshed != kEngRecordGone) ReportEngineError(refreshed, true);
    m_recordCountValid = false;
    if (!m_modified && m_koral) {
      EnsureFetched();
      if (!m_bof && !m_eof) GoToRecord(m_recordNumber, false);
    } else if (!m_modified) {
      // Other tables number their records by position in their order, if at
      // all: the cursor stays where it is, or moves on from a record gone.
      m_fetched = m_propertiesValid = false;
      if (EngineFetchCurrentRecord(m_cursor, 0, nullptr, &m_recordProperties) == kEngRecordGone) SkipNext(false);
    }
  }
  AfterMove();
  return result;
}

bool CMerlaDriver::IsBof() {
  if (m_cursorState == 1 || m_relationStale) EnsureFetched();
  return m_bof;
}

bool CMerlaDriver::IsEof() {
  if (m_cursorState == 1 || m_relationStale) EnsureFetched();
  return m_eof;
}

bool CMerlaDriver::GetFound() {
  EnsureFetched();
  return m_found;
}

uint32_t CMerlaDriver::GetRecordNumber() {
  if (m_cursorState == 3) return GetRecordCount();
  if (!m_propertiesValid) {
    CompletePendingPositioning();
    const uint16_t result = EngineFetchCurrentRecord(m_cursor, 0, nullptr, &m_recordProperties);
    m_bof = result == kEngBeginOfCursor;
    m_eof = result == kEngEndOfCursor;
    if (m_bof)
      m_recordNumber = 1;
    else if (!m_eof)
      TakeRecordNumber();
    m_propertiesValid = true;
  }
  if (m_cursorState == 4) return m_recordNumber + 1;
  if (m_bof) return m_recordNumber;
  if (m_eof) return GetRecordCount() + 1;
  return m_recordNumber;
}

uint32_t CMerlaDriver::GetPhysicalNumber() {
  EnsureFetched();
  return m_properties.numbering == 1 ? m_recordProperties.sequenceNumber : m_recordProperties.recordNumber;
}

uint32_t CMerlaDriver::GetRecordCount() {
  if (!m_recordCountValid || m_shared) {
    uint32_t count = 0;
    if (EngineGetRecordCount(m_cursor, &count) == 0) {
      m_recordCount = count;
      if (count == 0) m_bof = m_eof = true;
      m_recordCountValid = true;
    }
  }
  if (m_cursorState == 3) {
    ++m_recordCount;
    m_recordCountValid = false;
    m_bof = m_eof = false;
  }
  return m_recordCount;
}

uint32_t CMerlaDriver::CountRecords() {
  uint32_t count = 0;
  if (EngineGetRecordCount883(m_cursor, &count) == 0 && count == 0) m_bof = m_eof = true;
  return count;
}

bool CMerlaDriver::IsDeleted() {
  if (!SupportsSoftDelete()) return false;
  if (!m_fetched && m_propertiesValid) return m_recordProperties.deleted != 0;
  EnsureFetched();
  if (m_eof) return false;
  return m_koral ? m_recordBuffer[0] == '*' : m_recordProperties.deleted != 0;
}

uint16_t CMerlaDriver::SetHideDeleted(bool hide) {
  m_hideDeleted = hide;
  const uint16_t result = EngineSetProperty(m_cursor, kPropCursorDeletedVisible, hide ? 0 : 1);
  RecordEngineFailure(result);
  return result;
}

uint16_t CMerlaDriver::SetExactKeys(bool exact) {
  // As at open: an engine that keeps no such property leaves partial keys
  // to the keys the driver builds, so its refusal changes nothing.
  EngineSetProperty(m_cursor, kPropCursorExactCompare, exact ? 0 : 1);
  // The range's bounds were built under the old rule; a constrained
  // relation sets its own range again when its parent moves.
  if (m_keyRange && !IsConstrained(*this)) return SetKeyRange(std::move(m_keyRange));
  return 0;
}

void CMerlaDriver::SaveRecordState() {
  m_saved = SavedRecordState{m_modified,
                             std::vector<uint8_t>(m_recordBuffer, m_recordBuffer + m_properties.recordSize),
                             m_propertiesValid, m_recordProperties, m_cursorState};
  m_hasSavedState = true;
}

void CMerlaDriver::RestoreRecordState() {
  if (!m_hasSavedState) return;
  m_modified = m_saved.modified;
  std::memcpy(m_recordBuffer, m_saved.buffer.data(), m_saved.buffer.size());
  m_propertiesValid = m_saved.propertiesValid;
  m_recordProperties = m_saved.properties;
  m_cursorState = m_saved.cursorState;
  m_saved.buffer.clear();
  m_hasSavedState = false;
}
