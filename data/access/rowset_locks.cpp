// The rowset's locks: the current row or the whole table locked with the
// retries its session allows, released by unlock or with the row's edits,
// and passed on to its detail rowsets; refresh of the set and of the row;
// and, on tables with a lock field, who holds a refused lock and whether
// someone wrote the record since it was read.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "data/access/session_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/lock_field_text.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "objects/method_arguments.h"
#include "script/vm/break_check.h"

namespace {

constexpr uint16_t kLockCategory = 0x28;
constexpr uint16_t kKoralLockFieldType = 519;
constexpr int kTableLockedError = 108;
constexpr int kRecordLockedError = 109;
constexpr int kTableLockedByError = 372;
constexpr int kRecordLockedByError = 373;

bool IsLockError(uint16_t result) { return (result >> 8) == kLockCategory; }

}  // namespace

int32_t CXenoRowSet::LockRetryCount() const {
  auto *query = m_parent ? GetInterfaceAs<IQueryProps>(m_parent, IID_IQueryProps) : nullptr;
  ISession *session = query ? SessionOf(query->Session(nullptr, 0)) : nullptr;
  // The default session has no object to set a count on: one attempt.
  return session ? session->LockRetryCount(0, 0) : 0;
}

int32_t CXenoRowSet::LockFieldNumber() const {
  if (!m_koral) return -1;
  for (size_t n = 0; n < m_descriptors.size(); ++n)
    if (m_descriptors[n].type == kKoralLockFieldType) return static_cast<int32_t>(n);
  return -1;
}

std::vector<uint8_t> CXenoRowSet::CurrentBookmark() {
  std::vector<uint8_t> bookmark(m_properties.bookmarkSize);
  if (bookmark.empty() || EngineGetBookmark(m_cursor, bookmark.data()) != 0) bookmark.clear();
  return bookmark;
}

bool CXenoRowSet::HoldsRecordLock(const std::vector<uint8_t> &bookmark) const {
  return !bookmark.empty() && std::find(m_lockedRecords.begin(), m_lockedRecords.end(), bookmark) != m_lockedRecords.end();
}

bool CXenoRowSet::ReadStoredLockField(uint8_t *field) {
  const int32_t number = LockFieldNumber();
  if (number < 0) return false;
  std::vector<uint8_t> stored(m_properties.recordSize + 1u);
  if (EngineFetchCurrentRecord(m_cursor, 0, stored.data(), nullptr) != 0) return false;
  const EngineFieldDescriptor &descriptor = m_descriptors[static_cast<size_t>(number)];
  std::memset(field, 0, kLockFieldBytes);
  std::memcpy(field, stored.data() + descriptor.offset, std::min<size_t>(descriptor.length, kLockFieldBytes));
  return true;
}

// Whether another user wrote the record between the two reads: the lock
// field's change counter where the table has one, else any byte.
bool CXenoRowSet::RecordDiffers(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after) const {
  const int32_t number = LockFieldNumber();
  if (number >= 0) {
    const uint16_t offset = m_descriptors[static_cast<size_t>(number)].offset;
    return std::memcmp(before.data() + offset, after.data() + offset, 2) != 0;
  }
  return before != after;
}

// ---- Refresh ----
void CXenoRowSet::DiscardPendingEdits() {
  FreeAllBlobs();
  m_modified = false;
  std::fill(m_changed.begin(), m_changed.end(), 0);
  if (m_heldLock & kLockGoesWithEdit) Release(kRecordLock);
}

int32_t CXenoRowSet::Refresh(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0) || !m_cursor) return 0;
  const bool pending = m_status == kRowAppending || m_modified;
  DiscardPendingEdits();
  uint16_t result = 0;
  if (m_properties.numbering != -2) result = EngineRefreshCursor(m_cursor);
  if (pending) {
    SetStatusFrom(0);
    ReadCurrentRow();
  } else {
    m_rowRead = false;
  }
  RowsetError(result);
  return result == 0;
}

void CXenoRowSet::RefreshAfterChange() {
  if (!m_cursor) return;
  DiscardPendingEdits();
  SetStatusFrom(0);
  if (!MoveFirst(0)) EngineInitialiseRecordBuffer(m_cursor, m_record.data());
}

int32_t CXenoRowSet::RefreshRow(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0) || !m_cursor) return 0;
  DiscardPendingEdits();
  if (m_status == kRowAppending) SetStatusFrom(0);
  uint16_t result = 0;
  if (m_properties.numbering == -1) {
    result = EngineOrdinal69(m_cursor, m_record.data());
  } else if (!m_rowRead) {
    EnsureCurrentRow();
    return m_status == kRowEditable || m_status == kRowOnRow;
  } else if (m_properties.numbering == 0) {
    result = EngineOrdinal239(m_cursor, m_recordProperties.recordNumber);
  } else if (m_properties.numbering == 1) {
    result = EngineOrdinal222(m_cursor, m_recordProperties.sequenceNumber);
  }
  if (result == 0) ReadCurrentRow();
  RowsetError(result);
  return result == 0;
}

// ---- Locking ----
int32_t CXenoRowSet::Unlock(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0) || !m_cursor) return 0;
  // Nothing held: nothing to ask the engine.
  if (!m_heldLock && m_lockedRecords.empty()) return 1;
  return Release(kRecordLock | kTableLock) == 0;
}

// A script's lock answers by its value alone: the error a refusal (this
// rowset's or a detail's) prepared is dropped, or the next move or command
// that raises what is pending would report it as its own.
int32_t CXenoRowSet::LockRow(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0) || !m_cursor) return 0;
  const bool locked = Lock(kRecordLock, true, false) == 0;
  PendingRuntimeError() = PendingError{};
  return locked;
}

int32_t CXenoRowSet::LockSet(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0) || !m_cursor) return 0;
  const bool locked = Lock(kTableLock, true, false) == 0;
  PendingRuntimeError() = PendingError{};
  return locked;
}

// The pass-on flag marks a request a master passed on; it changes nothing.
uint16_t CXenoRowSet::Lock(uint16_t kind, bool retry, bool) {
  if (FormPending()) return 0;
  uint16_t result = 0;
  if (!retry)
    result = Release(kind);
  else if ((m_heldLock & 7) != kTableLock)
    result = LockWithRetries(kind);
  if (result == 0)
    for (CXenoRowSet *detail : m_details)
      if (detail->m_cursor) detail->Lock(kind, retry, true);
  return result;
}

uint16_t CXenoRowSet::LockWithRetries(uint16_t kind) {
  uint16_t result = LockOnce(kind);
  ++m_lockAttempts;
  const int32_t retries = LockRetryCount();
  for (int32_t n = 0; IsLockError(result) && n < retries && !IsBreakPending(); ++n) {
    result = LockOnce(kind);
    ++m_lockAttempts;
  }
  if (IsLockError(result)) PrepareLockError(kind);
  return result;
}

void CXenoRowSet::PrepareLockError(uint16_t kind) {
  const bool table = (kind & 7) == kTableLock;
  const uint16_t result = GetLastEngineResult();
  PendingError error;
  if (LockFieldNumber() >= 0) {
    error.number = table ? kTableLockedByError : kRecordLockedByError;
    if (table) {
      // The holder of a table lock is named in record 1's field.
      const uint32_t back = m_recordProperties.recordNumber;
      if (EngineOrdinal239(m_cursor, 1) == 0) error.text = LockInfo(5);
      if (back) EngineOrdinal239(m_cursor, back);
    } else {
      error.text = LockInfo(2);
    }
  } else {
    error.number = table ? kTableLockedError : kRecordLockedError;
    error.text = m_tableName;
  }
  RecordEngineFailure(result);
  PendingRuntimeError() = error;
}

uint16_t CXenoRowSet::LockOnce(uint16_t kind) {
  uint16_t result = 0;
  switch (kind & 7) {
    case kRecordLock: {
      if (m_status == kRowAppending) return 0;
      EnsureCurrentRow();
      if (m_status != kRowOnRow && m_status != kRowEditable) return 0;
      const std::vector<uint8_t> bookmark = CurrentBookmark();
      if (HoldsRecordLock(bookmark)) return 0;
      const std::vector<uint8_t> before(m_record);
      std::vector<uint8_t> fresh(m_record.size());
      result = EngineFetchCurrentRecord(m_cursor, 1, fresh.data(), &m_recordProperties);
      if (result == kEngAlreadyLocked && HoldsRecordLock(bookmark)) result = 0;
      if (result == 0) {
        if ((m_heldLock & 7) != kTableLock) m_heldLock = kind;
        if (!bookmark.empty()) m_lockedRecords.push_back(bookmark);
        // The row shows the record as locked, unless it holds edits; one
        // that someone wrote since it was read is reported before it can be
        // edited.
        if (!m_modified) m_record = fresh;
        if (RecordDiffers(before, fresh)) {
          RecordEngineFailure(kEngRecordChangedOnDisk);
          RowsetError(kEngRecordChangedOnDisk);
        }
      } else if (IsLockError(result)) {
        RecordEngineFailure(result);
        m_savedLockField.assign(kLockFieldBytes, 0);
        if (!ReadStoredLockField(m_savedLockField.data())) m_savedLockField.clear();
      }
      return result;
    }
    case kTableLock:
      result = EngineAcquireTableLock(m_cursor, 1);
      if (result == 0) {
        m_heldLock = kTableLock;
      } else if (IsLockError(result)) {
        RecordEngineFailure(result);
        const uint32_t back = m_recordProperties.recordNumber;
        m_savedLockField.assign(kLockFieldBytes, 0);
        if (EngineOrdinal239(m_cursor, 1) != 0 || !ReadStoredLockField(m_savedLockField.data()))
          m_savedLockField.clear();
        if (back) EngineOrdinal239(m_cursor, back);
      }
      return result;
    case kAppendLock: return EngineAppendRecord(m_cursor, m_record.data());
    default: return 0;
  }
}

// A release the engine refuses leaves the locks as the engine still holds
// them, so that the rowset never claims to be free of a lock it holds.
uint16_t CXenoRowSet::Release(uint16_t kind) {
  uint16_t result = 0;
  if ((kind & kRecordLock) && m_status != kRowAppending) {
    const std::vector<uint8_t> bookmark = CurrentBookmark();
    result = EngineReleaseRecordLock(m_cursor, 0);
    if (result == 0 || result == kEngNotLocked) {
      std::erase(m_lockedRecords, bookmark);
      result = 0;
    }
  }
  if (result == 0 && (kind & kTableLock)) {
    result = EngineReleaseRecordLock(m_cursor, 1);
    if (result == kEngNotLocked) result = 0;
    if (result == 0) result = EngineReleaseTableLock(m_cursor, 0, 1);
    if (result == kEngNotLocked) result = 0;
    if (result == 0) m_lockedRecords.clear();
  }
  if (result) {
    RowsetError(result);
    return result;
  }
  // A table lock released with only the record kind stays held, and so do
  // the locks of other records.
  if ((kind & kTableLock) || (m_heldLock & 7) != kTableLock) m_heldLock = m_lockedRecords.empty() ? 0 : kRecordLock;
  return 0;
}

// ---- The lock field ----
std::string CXenoRowSet::LockInfo(int kind) {
  if (!m_cursor || LockFieldNumber() < 0) return "";
  EnsureCurrentRow();
  uint8_t stored[kLockFieldBytes] = {};
  const uint8_t *field = nullptr;
  if (kind >= 3 && kind <= 5) {
    if (ReadStoredLockField(stored)) field = stored;
  } else if (!m_savedLockField.empty()) {
    field = m_savedLockField.data();
  }
  return field ? LockFieldText(field, kind) : "";
}

bool CXenoRowSet::RecordChanged() {
  const int32_t number = LockFieldNumber();
  if (!m_cursor || number < 0) return false;
  EnsureCurrentRow();
  uint8_t stored[kLockFieldBytes] = {};
  if (!ReadStoredLockField(stored)) return false;
  return std::memcmp(m_record.data() + m_descriptors[static_cast<size_t>(number)].offset, stored, 2) != 0;
}
