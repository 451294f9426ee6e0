// Changing the records of a table driver: values assigned to fields of the
// current record, the record written back when the driver leaves it, blank
// records appended, records marked deleted and recalled; and the locks a
// shared table needs first, taken with the retries the run-time setting
// allows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/engine/engine_results.h"
#include "data/engine/lock_field_text.h"
#include "data/engine/relation_layer.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_windows.h"
#include "data/engine/transaction_log.h"
#include "foundation/dates.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/value_text.h"

namespace {

constexpr int kErrorTableLocked = 108;
constexpr int kErrorRecordLocked = 109;
constexpr int kErrorNoUpdateRight = 133;
constexpr int kTableEditErrorReadOnlyField = 286;
constexpr int kTableEditErrorReadOnlyTable = 287;
constexpr int kErrorKeyHasDependents = 334;
constexpr uint16_t kLockCategory = 0x28;
constexpr int kErrorTooManyEntries = 218;
constexpr int kErrorTableLockedBy = 372;
constexpr int kErrorRecordLockedBy = 373;
constexpr size_t kLockListLimit = 100;
constexpr uint32_t kFailuresBeforeWaiting = 10;
constexpr int kWriteAttempts = 101;

bool IsLockConflict(uint16_t result) { return (result >> 8) == kLockCategory; }

// A refusal: raised, or, for callers that report rather than catch, left in
// the error word and text with 1 as the answer (never pending, which the
// next engine call would raise).
uint16_t Refuse(bool raise, int number, const std::string &text) {
  if (raise) RaiseErrorText(number, text.c_str());
  SetErrorWord(static_cast<uint16_t>(number));
  SetErrorText(text.c_str());
  return 1;
}

// An engine failure raised, or reported the same way as a refusal.
void ReportFailure(bool raise, uint16_t result) {
  ReportEngineError(result, raise);
  const PendingError error = std::exchange(PendingRuntimeError(), PendingError{});
  SetErrorWord(error.number);
  SetErrorText(error.text.c_str());
}

}  // namespace

uint16_t CMerlaDriver::CheckUpdate(bool raise) {
  if (m_readOnly) return Refuse(raise, kTableEditErrorReadOnlyTable, m_tableName);
  if (!CheckRight(kRightUpdate, false)) return Refuse(raise, kErrorNoUpdateRight, m_tableName);
  return 0;
}

void CMerlaDriver::RequireUpdate() { CheckUpdate(true); }

uint16_t CMerlaDriver::PrepareFieldChange(const CVar &reference, bool linkedKey, bool raise, bool &skip) {
  const FieldRefParts parts = ReadFieldRef(reference);
  EnsureFetched();
  skip = !m_buffered && AtPhantomRecord();
  if (skip) return 0;
  if (const uint16_t refused = CheckUpdate(raise)) return refused;
  if ((parts.flags & kFieldReadOnly) && !linkedKey)
    return Refuse(raise, kTableEditErrorReadOnlyField, m_descriptors[parts.number].name);
  // A buffered record is no record of the table yet: nothing to lock, note
  // or write back, and nothing depends on it.
  if (m_buffered) return 0;
  if (!m_modified)
    if (const uint16_t locked = LockRecordForEdit(raise)) return locked;
  LogFieldRefChange(*this, reference);
  return 0;
}

uint16_t CMerlaDriver::StoreIntoField(const CVar &reference, const CVar &value, bool linkedKey, bool raise,
                                      bool notify) {
  const FieldRefParts parts = ReadFieldRef(reference);
  if (!(TagFlags[parts.tag & 63] & TagFlags[value.tag & 63] & (TF_NUMERIC | TF_LOGICAL | TF_CHARACTER | TF_DATE | TF_TIME)) &&
      !(value.tag >= TAG_BLANK_INT && value.tag <= TAG_BLANK))
    return Refuse(raise, kStoreTypeMismatch, GetValueTypeName(reference, false));
  bool skip = false;
  if (const uint16_t refused = PrepareFieldChange(reference, linkedKey, raise, skip)) return refused;
  if (skip) return 0;
  std::optional<IntegrityKeyChange> change;
  std::vector<uint8_t> before;
  if (!m_buffered && notify) change.emplace(*this);
  if (change && change->Watching()) before.assign(m_recordBuffer, m_recordBuffer + m_properties.recordSize);
  // A refused store writes nothing, so the field keeps what it held.
  const uint16_t result = StoreFieldValue(m_recordBuffer, reference, value, false);
  if (result > 0 && result <= 379) return Refuse(raise, result, m_descriptors[parts.number].name);
  if (result) {
    ReportFailure(raise, result);
    return result;
  }
  if (!before.empty()) {
    const std::string refusing = change->Apply();
    if (!refusing.empty()) {
      std::copy(before.begin(), before.end(), m_recordBuffer);
      return Refuse(raise, kErrorKeyHasDependents, refusing);
    }
  }
  if (!m_buffered) m_modified = true;
  RecordEngineFailure(0);
  return 0;
}

void CMerlaDriver::AssignField(const CVar &reference, const CVar &value, bool linkedKey) {
  StoreIntoField(reference, value, linkedKey, true);
}

uint16_t CMerlaDriver::AssignFieldChecked(const CVar &reference, const CVar &value) {
  return StoreIntoField(reference, value, false, false);
}

uint16_t CMerlaDriver::BlankField(const CVar &reference, bool notify) {
  if (!IsBlobFieldTag(ReadFieldRef(reference).tag)) {
    CVar blank;
    CVar::Init(blank);
    blank.tag = TAG_BLANK;
    StoreIntoField(reference, blank, false, true, notify);
    return 0;
  }
  bool skip = false;
  PrepareFieldChange(reference, false, true, skip);
  if (skip) return 0;
  if (const uint16_t result = TruncateBlob(reference, 0)) {
    FreeBlob(reference);
    ReportEngineError(result, true);
  }
  if (!m_buffered) m_modified = true;
  RecordEngineFailure(0);
  return 0;
}

void CMerlaDriver::BeginBufferedRecord(int state) {
  CommitRecord();
  // A related table follows its parent first, or the read after the
  // append would take it back to its parent's record.
  EnsureFetched();
  RequireUpdate();
  if (!CheckRight(kRightAppend, false)) RaiseErrorText(kErrorNoUpdateRight, m_tableName.c_str());
  if (const uint16_t result = EngineInitialiseRecordBuffer(m_cursor, m_recordBuffer)) ReportEngineError(result, true);
  m_buffered = true;
  m_fetched = true;
  m_cursorState = state;
}

uint16_t CMerlaDriver::InsertBufferedRecord() {
  m_buffered = false;
  ResetMoveState();
  uint16_t result = EngineAppendRecord(m_cursor, m_recordBuffer);
  // Another user's table lock holds the append off: tried again as often as
  // a lock is, then refused as a locked record is.
  for (int32_t n = 0; IsLockConflict(result) && n < GetRuntimeSettings().lockRetry; ++n)
    result = EngineAppendRecord(m_cursor, m_recordBuffer);
  m_recordCountValid = false;
  if (IsLockConflict(result)) {
    m_fetched = false;
    RecordEngineFailure(result);
    RaiseErrorText(kErrorRecordLocked, m_tableName.c_str());
  }
  if (result == 0) result = FetchWhereRetained();
  if (result == 0) LogCurrentTableChange(*this, kLogAppended);
  RecordEngineFailure(result);
  return result;
}

void CMerlaDriver::DropBufferedRecord() {
  m_buffered = false;
  m_cursorState = 0;
  // The buffer holds the dropped record: the current one is read again.
  m_fetched = false;
}

uint16_t CMerlaDriver::WriteRecord() {
  if (!m_modified) return 0;
  m_modified = false;
  // Another user's lock on the file may pass in a moment: the write is tried
  // again at once, a bounded number of times.
  uint16_t result = EngineModifyRecord(m_cursor, m_recordBuffer, m_autoRecordLock ? 1 : 0);
  for (int n = 1; n < kWriteAttempts && (IsLockConflict(result) || result == kEngRecordChangedByAnother); ++n)
    result = EngineModifyRecord(m_cursor, m_recordBuffer, m_autoRecordLock ? 1 : 0);
  if (result == 0 && m_autoRecordLock) {
    m_autoRecordLock = false;
    ReleaseChildRecordLocks();
  }
  FreeAllBlobs();
  m_recordCountValid = false;
  if (result == 0) LogCurrentTableChange(*this, kLogWritten);
  return result;
}

uint16_t CMerlaDriver::PostRecord() { return m_buffered ? InsertBufferedRecord() : WriteRecord(); }

uint16_t CMerlaDriver::AbandonRecord() {
  m_buffered = false;
  FreeAllBlobs();
  const uint16_t result = RereadRecord();
  NotifyTableWindows(m_workArea, kTableWindowsFieldChanged, 1);
  return result;
}

void CMerlaDriver::CommitRecord() {
  if (const uint16_t result = WriteRecord()) ReportEngineError(result, true);
}

uint16_t CMerlaDriver::DeleteRecord() {
  EnsureFetched();
  if (AtPhantomRecord()) return 0;
  CommitRecord();
  if (m_readOnly) RaiseErrorText(kTableEditErrorReadOnlyTable, m_tableName.c_str());
  if (!CheckRight(kRightDelete, false)) RaiseErrorText(kErrorNoUpdateRight, m_tableName.c_str());
  // A table without a deleted flag loses the record's values: they are
  // noted while the record is still there.
  if (!SupportsSoftDelete()) LogCurrentTableChange(*this, kLogDeleted);
  uint16_t result = EngineDeleteRecord(m_cursor, nullptr);
  if (result == 0 && SupportsSoftDelete()) {
    LogCurrentTableChange(*this, kLogDeleted);
    result = FetchCurrent();
  } else if (result == 0) {
    // The record is gone, and with it one of the table's records: the
    // next look reads where the cursor stands and counts again.
    m_fetched = false;
    m_propertiesValid = false;
    m_recordCountValid = false;
  }
  RecordEngineFailure(result);
  return result;
}

uint16_t CMerlaDriver::RecallRecord() {
  EnsureFetched();
  if (AtPhantomRecord() || !IsDeleted()) return 0;
  CommitRecord();
  RequireUpdate();
  uint16_t result = EngineOrdinal830(m_cursor);
  if (result == 0) LogCurrentTableChange(*this, kLogRecalled);
  if (result == 0) result = FetchCurrent();
  RecordEngineFailure(result);
  return result;
}

uint16_t CMerlaDriver::ToggleDeleted() {
  EnsureFetched();
  return m_koral && m_recordBuffer[0] == '*' ? RecallRecord() : DeleteRecord();
}

// ---- Locks ----

uint16_t CMerlaDriver::LockCurrentRecordOnce() {
  m_recordLockHeld = true;
  if (m_exclusive || m_tableLock) return 0;
  EnsureFetched();
  if (AtPhantomRecord()) return 0;
  FreeAllBlobs();
  uint16_t result = EngineFetchCurrentRecord(m_cursor, 1, m_recordBuffer, &m_recordProperties);
  m_recordLockHeld = result == kEngAlreadyLocked;
  if (result == kEngAlreadyLocked) result = 0;
  return result;
}

void CMerlaDriver::ReleaseCurrentRecordLock(bool autoBefore, int explicitBefore) {
  if (m_recordLockHeld) return;
  const uint16_t result = EngineReleaseRecordLock(m_cursor, 0);
  if (result != 0 && result != kEngNotLocked) return;
  m_autoRecordLock = autoBefore;
  m_explicitLockKind = explicitBefore;
}

void CMerlaDriver::ReleaseChildRecordLocks() {
  for (int i = 0; i < GetChildCount(*this); ++i) {
    CMerlaDriver *child = GetChildDriver(*this, i);
    if (!child || child->m_exclusive || child->m_modified || !child->m_autoRecordLock) continue;
    const uint16_t result = EngineReleaseRecordLock(child->m_cursor, 0);
    if (result == 0 || result == kEngNotLocked) child->m_autoRecordLock = false;
    child->ReleaseChildRecordLocks();
  }
}

uint16_t CMerlaDriver::LockAttempt() {
  const bool table = m_lockRequest.kind == LockRequest::kTable;
  const uint16_t result = table ? LockTableOnce() : LockCurrentRecordOnce();
  ++m_lockAttempts;
  if (result) {
    // A long run of refusals slows down, so that retrying many times does
    // not spin against the holder's file.
    if (m_lockFailuresInARow > kFailuresBeforeWaiting) std::this_thread::sleep_for(std::chrono::seconds(1));
    ++m_lockFailuresInARow;
  }
  if (IsLockConflict(result)) CaptureLockField(table);
  if (result == 0 && !m_exclusive) {
    if (table) {
      m_tableLock = true;
      if (!m_lockRequest.automatic) m_explicitLockKind = 1;
    } else if (m_lockRequest.automatic) {
      m_autoRecordLock = true;
    } else {
      m_explicitLockKind = 2;
    }
    LogCurrentTableChange(*this, table ? kLogTableLocked : kLogRecordLocked);
  }
  RecordEngineFailure(result);
  return result;
}

bool CMerlaDriver::LockBySetting() { return m_lockRequest.kind != LockRequest::kNone && LockAttempt() == 0; }

uint16_t CMerlaDriver::WithRetries(LockRequest request) {
  m_lockRequest = request;
  m_lockFailuresInARow = 0;
  uint16_t result = LockAttempt();
  const int32_t retries = GetRuntimeSettings().lockRetry;
  // Nobody can be asked (there is no retry dialog) and nothing can press
  // Esc in the loop, so "ask" and "until Esc" both become one attempt.
  for (int32_t n = 0; IsLockConflict(result) && n < retries; ++n) result = LockAttempt();
  return result;
}

// ---- The lock field: who holds a lock, and since when ----
const CVar *CMerlaDriver::LockFieldReference() const {
  if (!m_hasLockField || !m_koral) return nullptr;
  for (size_t n = 0; n < m_descriptors.size(); ++n)
    if (m_descriptors[n].type == 519) return &m_fieldRefs[n];
  return nullptr;
}

bool CMerlaDriver::ReadLockField(uint32_t record, uint8_t *field) {
  const CVar *reference = LockFieldReference();
  if (!reference) return false;
  const FieldRefParts parts = ReadFieldRef(*reference);
  std::vector<uint8_t> scratch(m_properties.recordSize + 1u);
  std::vector<uint8_t> back(GetBookmarkSize());
  const bool moved = record != 0;
  if (moved && (EngineGetBookmark(m_cursor, back.data()) != 0 || EngineOrdinal239(m_cursor, record) != 0)) return false;
  const uint16_t result = EngineFetchCurrentRecord(m_cursor, 0, scratch.data(), nullptr);
  if (moved) EngineGoBookmark(m_cursor, back.data());
  if (result) return false;
  std::memset(field, 0, kLockFieldBytes);
  std::memcpy(field, scratch.data() + parts.offset, std::min<size_t>(parts.width, kLockFieldBytes));
  return true;
}

bool CMerlaDriver::RecordChangedSinceRead() {
  std::array<uint8_t, kLockFieldBytes> disk{};
  const CVar *reference = LockFieldReference();
  EnsureFetched();
  if (!reference || AtPhantomRecord() || !ReadLockField(0, disk.data())) return false;
  // The first two bytes count the record's writes.
  return std::memcmp(m_recordBuffer + ReadFieldRef(*reference).offset, disk.data(), 2) != 0;
}

// After a refused lock: the lock field that names the holder, of the
// record (a record lock) or of record 1 (a table lock).
void CMerlaDriver::CaptureLockField(bool table) {
  m_lockCaptured = ReadLockField(table ? 1 : 0, m_capturedLock.data());
}

std::string CMerlaDriver::GetLockInfoText(int kind) {
  std::array<uint8_t, kLockFieldBytes> disk{};
  const uint8_t *field = nullptr;
  if (kind >= 0 && kind <= 2 && m_lockCaptured) field = m_capturedLock.data();
  if (kind >= 3 && kind <= 5 && ReadLockField(0, disk.data())) field = disk.data();
  if (!field) return "";
  return LockFieldText(field, kind);
}

uint16_t CMerlaDriver::LockRecord(bool automatic) {
  std::vector<TakenRecordLock> taken;
  return LockRecordWithChildren(automatic, taken);
}

uint16_t CMerlaDriver::LockRecordWithChildren(bool automatic, std::vector<TakenRecordLock> &taken) {
  const TakenRecordLock before{this, m_autoRecordLock, m_explicitLockKind};
  const uint16_t result = WithRetries({LockRequest::kRecord, automatic});
  if (result) return result;
  // The children's records belong to this one (a child stands on the record
  // its key finds), and theirs to them: the whole tree is locked, or none of
  // it is and every lock taken on the way goes again, last first.
  const size_t mark = taken.size();
  taken.push_back(before);
  for (int i = 0; i < GetChildCount(*this); ++i) {
    CMerlaDriver *child = GetChildDriver(*this, i);
    if (!child) continue;
    const uint16_t childResult = child->LockRecordWithChildren(automatic, taken);
    if (childResult == 0) continue;
    while (taken.size() > mark) {
      const TakenRecordLock &lock = taken.back();
      lock.driver->ReleaseCurrentRecordLock(lock.autoBefore, lock.explicitBefore);
      taken.pop_back();
    }
    return childResult;
  }
  return 0;
}

bool CMerlaDriver::LockRecords(const std::vector<uint32_t> &records) {
  // The list is bounded: more entries are refused, never cut.
  if (records.size() > kLockListLimit) RaiseErrorText(kErrorTooManyEntries, std::to_string(kLockListLimit).c_str());
  if (m_exclusive || m_cursorState == 3) return true;
  if (records.empty()) return LockRecord(false) == 0;
  const uint32_t count = GetRecordCount();
  for (const uint32_t number : records)
    if (number < 1 || number > count) return false;
  std::vector<uint8_t> saved(GetBookmarkSize());
  const bool back = GetBookmark(saved.data()) == 0;
  uint16_t result = 0;
  for (const uint32_t number : records) {
    if (number != GetRecordNumber()) GoToRecord(number, false);
    result = LockRecord(false);
    if (result) break;
  }
  if (back) GoToBookmark(saved.data());
  if (result && !IsLockConflict(result)) ReportEngineError(result, true);
  return result == 0;
}

uint16_t CMerlaDriver::LockTableOnce() {
  if (m_exclusive) return 0;
  return EngineAcquireTableLock(m_cursor, 1);
}

uint16_t CMerlaDriver::LockTable(bool automatic) {
  const bool held = m_exclusive || m_tableLock;
  const uint16_t result = WithRetries({LockRequest::kTable, automatic});
  if (result) return result;
  // The child areas of the relations show records by this table's: they
  // are locked with it, or none is and this table's new lock goes again.
  std::vector<CMerlaDriver *> locked;
  for (int i = 0; i < GetChildCount(*this); ++i) {
    CMerlaDriver *child = GetChildDriver(*this, i);
    if (!child) continue;
    const bool childHeld = !child->IsUnlocked();
    const uint16_t childResult = child->LockTable(automatic);
    if (childResult == 0) {
      if (!childHeld) locked.push_back(child);
      continue;
    }
    for (CMerlaDriver *done : locked) done->ReleaseTableLock();
    if (!held) ReleaseTableLock();
    return childResult;
  }
  return 0;
}

void CMerlaDriver::ReleaseTableLock() {
  if (m_exclusive || !m_tableLock) return;
  const uint16_t result = EngineReleaseTableLock(m_cursor, 0, 1);
  if (result != 0 && result != kEngNotLocked) return;
  // A child's own table lock cascades to its children too.
  for (int i = 0; i < GetChildCount(*this); ++i)
    if (CMerlaDriver *child = GetChildDriver(*this, i)) child->ReleaseTableLock();
  m_tableLock = false;
  if (m_explicitLockKind == 1) m_explicitLockKind = 0;
}

bool CMerlaDriver::GetLockedRecords(std::vector<uint32_t> &records) {
  records.clear();
  ENGHandle list = 0;
  if (EngineOpenLockListCursor(m_cursor, 0, 0, &list) != 0) return false;
  EngineLockListRecord entry{};
  while (EngineFetchNextRecord(list, 0, &entry, nullptr) == 0) records.push_back(entry.recordNumber);
  EngineCloseHandle(&list);
  return true;
}

uint16_t CMerlaDriver::LockRecordForEdit(bool raise) {
  if (m_cursorState == 3) return 0;
  const uint16_t result = LockRecord(true);
  if (IsLockConflict(result) && m_lockCaptured)
    Refuse(raise, kErrorRecordLockedBy, GetLockInfoText(2));
  else if (IsLockConflict(result))
    Refuse(raise, kErrorRecordLocked, m_tableName);
  else if (result)
    ReportFailure(raise, result);
  return result;
}

void CMerlaDriver::LockRecordBeforeComputing() {
  EnsureFetched();
  if (m_buffered || m_modified || AtPhantomRecord()) return;
  RequireUpdate();
  LockRecordForEdit(true);
}

void CMerlaDriver::LockTableForCommand(bool required) {
  if (required && !GetRuntimeSettings().autoLock) return;
  const uint16_t result = LockTable(true);
  if (IsLockConflict(result) && m_lockCaptured) RaiseErrorText(kErrorTableLockedBy, GetLockInfoText(2).c_str());
  if (IsLockConflict(result)) RaiseErrorText(kErrorTableLocked, m_tableName.c_str());
  if (result) ReportEngineError(result, true);
}

uint16_t CMerlaDriver::GetLockStatus() {
  uint16_t status = 0;
  return EngineGetLockStatus(m_cursor, &status) == 0 ? status : 0;
}

uint16_t CMerlaDriver::Unlock() {
  if (m_exclusive) return 0;
  CommitRecord();
  uint16_t result = 0;
  if (m_explicitLockKind == 2 || m_autoRecordLock) {
    result = EngineReleaseRecordLock(m_cursor, 1);
    if (result == kEngNotLocked) result = 0;
    if (result == 0) m_autoRecordLock = false;
  }
  if (result == 0 && m_tableLock) {
    result = EngineReleaseTableLock(m_cursor, 0, 1);
    if (result == kEngNotLocked) result = 0;
    if (result == 0) m_tableLock = false;
  }
  if (result == 0) m_explicitLockKind = 0;
  // The children of the relations were locked with this table; inside a
  // transaction every lock lasts until it ends.
  if (result == 0 && !IsTransactionActive())
    for (int i = 0; i < GetChildCount(*this); ++i)
      if (CMerlaDriver *child = GetChildDriver(*this, i); child && !child->IsExclusive()) {
        const uint16_t released = child->Unlock();
        if (released) return released;
      }
  return result;
}
