// The transaction log of standard databases: what the table drivers note
// while a transaction is open, the commit that forgets it, and the rollback
// that walks it backwards taking each change back.
#include "data/engine/transaction_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <list>
#include <optional>
#include <string>

#include "data/engine/engine_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/relation_layer.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_windows.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/error_mappings.h"
#include "foundation/runtime_error.h"
#include "foundation/scratch_files.h"
#include "platform/mfc/file_exception.h"

namespace {

constexpr int kErrorTransactionOpen = 234;
constexpr int kErrorNoScratchName = 1;
constexpr int kErrorRecordUnreachable = 31;
// BLOB images are copied in pieces of at most this size, so the stack buffers in StoreImage and
// RestoreImage stay small however long the value is.
constexpr uint32_t kImageChunk = 512;
constexpr uint16_t kEngineCommit = 0;
constexpr uint16_t kEngineRollback = 2;

// The log acts on tables itself: nothing it does is noted again.
class InactiveWhile {
 public:
  // Holds a reference, so the destructor puts the old value back on an exception too. The commit
  // and the rollback let the guard's block end before they set m_active from the level; otherwise
  // the saved value would overwrite the new one.
  explicit InactiveWhile(int16_t &active) : m_active(active), m_saved(active) { m_active = 0; }
  ~InactiveWhile() { m_active = m_saved; }

 private:
  int16_t &m_active;
  int16_t m_saved;
};

// The record does not store whether its image is a BLOB. The field's present tag decides, so the
// field number must still mean the same field when the rollback runs.
bool IsBlobRecord(CMerlaDriver &driver, int16_t field) {
  return IsBlobFieldTag(ReadFieldRef(driver.GetFieldReference(static_cast<uint16_t>(field))).tag);
}

// Whether the record's row must be reached before it is taken back.
bool NeedsPosition(CMerlaDriver &driver, uint32_t type) {
  // A field image goes into the row the driver already stands on, which a newer entry of the walk
  // has reached. A bulk append positions itself record by record in Undo, and a deletion without a
  // deleted flag has no row left to reach.
  switch (type) {
    case kLogFieldImage:
    case kLogEditBegan:
    case kLogTableLocked:
    case kLogRecordLocked:
    case kLogOrderChanged:
    case kLogBulkAppended: return false;
    case kLogDeleted: return driver.SupportsSoftDelete();
    default: return true;
  }
}

// The log is made on first use; until then IsTransactionActive takes the null pointer for no
// transaction.
CTransactionLog &SessionLog(CWorkAreaContext &context) {
  if (!context.transactionLog) context.transactionLog = std::make_unique<CTransactionLog>();
  return *context.transactionLog;
}

}  // namespace

CTransactionLog::~CTransactionLog() {
  try {
    EndAllTransactions();
  } catch (...) {
    // Nobody is left to tell at the session's end.
  }
}

void CTransactionLog::BeginLocalTransaction(ENGHandle database) {
  // Only the step from level 0 to 1 opens an engine transaction. Inner levels share it and merely
  // raise the count, and a zero handle runs the log without one.
  if (m_level == 0 && database) {
    ENGHandle transaction = 0;
    if (const uint16_t result = EngineBeginTransaction(database, 0, &transaction)) ReportEngineError(result, true);
    m_engineDatabase = database;
    m_engineTransaction = transaction;
  }
  m_active = 1;
  ++m_level;
}

void CTransactionLog::EndEngineTransaction(bool keep) {
  if (m_level > 0 || !m_engineTransaction) return;
  const ENGHandle database = m_engineDatabase, transaction = m_engineTransaction;
  // The handles are cleared before the engine is called, so a failure raised below cannot make a
  // later call end the same transaction twice.
  m_engineDatabase = m_engineTransaction = 0;
  // A rollback of the log has put back what its rules put back, and that
  // is what must last.
  if (const uint16_t result = EngineEndTransaction(database, transaction, keep ? kEngineCommit : kEngineRollback))
    ReportEngineError(result, true);
}

void CTransactionLog::OpenImageFile() {
  if (m_imageOpen) return;
  // Old values of the tables: the temporary folder, never the current
  // directory, and the owner's alone.
  std::string folder = ScratchFolder();
  if (folder.empty()) RaiseErrorText(kErrorNoScratchName, "VLMTXXXXXX");
  std::string name = folder + "VLMTXXXXXX";
  const int failure = CreateUniqueFile(&name, m_imageFile);
  if (failure == 1) RaiseErrorText(kErrorNoScratchName, name.c_str());
  if (failure) RaiseErrorText(failure, name.c_str());
  // The name and the open flag are set only once the file exists, so after a failed creation the
  // next image tries again.
  m_imageFileName = name;
  m_imageOpen = true;
  m_writePosition = 0;
}

void CTransactionLog::StoreImage(CMerlaDriver &driver, const CVar &field, CTransactionRecord &record) {
  const FieldRefParts parts = ReadFieldRef(field);
  record.fieldNumber = static_cast<int16_t>(parts.number);
  if (!IsBlobFieldTag(parts.tag)) {
    const uint8_t *value = driver.GetFieldReadPointer(field);
    // A plain value is copied whole, parts.width bytes. Without a read pointer the image stays
    // empty, and RestoreImage then leaves the field's bytes alone.
    if (value) record.valueImage.assign(value, value + parts.width);
    return;
  }
  const uint32_t size = driver.OpenBlob(field, 1);
  // An empty BLOB needs no scratch file: offset and length stay 0, and RestoreImage truncates the
  // field and reads nothing back.
  if (size == 0) return;
  if (driver.IsProtected()) {
    // A protected table's old value never leaves the process in the clear:
    // it is kept here (a crash is undone by the engine from the table's
    // own encrypted undo file).
    record.imageOffset = -1;
    record.valueImage.resize(size);
    uint32_t at = 0;
    while (at < size) {
      const uint32_t read = driver.ReadBlobBytes(field, at, std::min(kImageChunk, size - at), record.valueImage.data() + at);
      if (read == 0) break;
      at += read;
    }
    // A read of 0 bytes ends the loop early, so the image is cut to what really arrived.
    record.valueImage.resize(at);
    record.imageLength = static_cast<int32_t>(at);
    return;
  }
  OpenImageFile();
  record.imageOffset = m_writePosition;
  uint8_t chunk[kImageChunk];
  try {
    // RestoreImage moves the same file's position, so each image seeks to its own start. A BLOB of
    // 1300 bytes stored at 0 goes out as 512, 512 and 276 bytes when the reads are full, and the
    // next image starts at 1300.
    m_imageFile.Seek(m_writePosition, CFile::begin);
    for (uint32_t at = 0; at < size;) {
      const uint32_t read = driver.ReadBlobBytes(field, at, std::min(kImageChunk, size - at), chunk);
      if (read == 0) break;
      m_imageFile.Write(chunk, read);
      at += read;
      record.imageLength += static_cast<int32_t>(read);
    }
  } catch (CFileException &e) {
    RaiseErrorText(FileErrorToRuntimeError(e.m_cause, CFile::modeReadWrite), m_imageFileName.c_str());
  }
  // Moved only after the whole image is written; a failed write leaves the position at the start
  // of the partial image.
  m_writePosition += record.imageLength;
}

void CTransactionLog::LogTableChange(CMerlaDriver &driver, uint32_t type, const CVar *field) {
  if (!m_active) return;
  try {
    CTransactionRecord record;
    record.type = type;
    record.driverSlot = static_cast<int16_t>(driver.GetDriverSlot());
    record.level = m_level;
    // An order change belongs to no row, so it is noted before a bookmark is asked for.
    if (type == kLogOrderChanged) {
      if (driver.HasOrder()) {
        record.indexName = IndexFileOf(driver.CurrentIndex());
        record.tagName = IndexTagOf(driver.CurrentIndex());
      }
      m_records.push_back(std::move(record));
      return;
    }
    record.bookmark.resize(driver.GetBookmarkSize());
    if (const uint16_t result = driver.GetBookmark(record.bookmark.data())) {
      // A lock marker is never positioned: a table locked off its records
      // is noted without a bookmark.
      if (type != kLogTableLocked && type != kLogRecordLocked) ReportEngineError(result, true);
      record.bookmark.clear();
    }
    record.recordNumber = driver.GetRecordNumber();
    // The image is taken before the record joins the list, so a failure here leaves no entry with
    // half an image.
    if (type == kLogFieldImage && field) StoreImage(driver, *field, record);
    if (type == kLogDeleted && !driver.SupportsSoftDelete()) {
      // A table without a deleted flag loses the record: keep every field so
      // a rollback can make it again.
      const CTransactionRecord marker = record;
      m_records.push_back(record);
      for (uint16_t n = 0; n < driver.GetFieldCount(); ++n) {
        // These images carry no bookmark or record number, because they go into the blank record
        // that Undo appends.
        CTransactionRecord image;
        image.type = kLogFieldImage;
        image.driverSlot = marker.driverSlot;
        image.level = m_level;
        StoreImage(driver, driver.GetFieldReference(n), image);
        m_records.push_back(std::move(image));
      }
      m_records.push_back(marker);
      return;
    }
    m_records.push_back(std::move(record));
  } catch (...) {
    try {
      RollbackLocalTransaction(true);
    } catch (...) {
      // The logging failure is the one reported.
    }
    throw;
  }
}

// One entry stands for the whole run, whose record numbers must be consecutive. It has no
// bookmark, so Position can reach its records only by number.
void CTransactionLog::LogBulkAppend(CMerlaDriver &driver, uint32_t first, uint32_t count) {
  if (!m_active || count == 0) return;
  CTransactionRecord record;
  record.type = kLogBulkAppended;
  record.driverSlot = static_cast<int16_t>(driver.GetDriverSlot());
  record.level = m_level;
  record.recordNumber = first;
  record.recordCount = count;
  m_records.push_back(std::move(record));
}

void CTransactionLog::CommitLocalTransaction() {
  // Entries of one level lie together at the tail, so popping stops at the first entry of an outer
  // level.
  if (!m_records.empty()) {
    while (!m_records.empty() && m_records.back().level == m_level) m_records.pop_back();
    InactiveWhile inactive(m_active);
    for (uint16_t area = 0; area < kCommandAreaCount; ++area)
      if (CMerlaDriver *driver = GetAreaDriver(area)) driver->Unlock();
  }
  // The level falls before EndEngineTransaction is called, which returns at once while a level is
  // still open.
  if (m_level > 0) --m_level;
  m_active = m_level > 0;
  EndEngineTransaction();
}

// The bookmark is tried first. The record number is a second way for tables where IsKoralTable
// holds, and 0 means there is no number. An empty bookmark counts as failure 1; if the second way
// fails too, the first result is returned.
uint16_t CTransactionLog::Position(CMerlaDriver &driver, const CTransactionRecord &record, uint32_t recordNumber) {
  driver.ResetMoveState();
  uint16_t result = record.bookmark.empty() ? 1 : driver.GoToBookmark(record.bookmark.data());
  if (result && driver.IsKoralTable() && recordNumber && driver.GoToRecord(recordNumber, false) == 0) result = 0;
  return result;
}

void CTransactionLog::RestoreImage(CMerlaDriver &driver, const CTransactionRecord &record) {
  const CVar &field = driver.GetFieldReference(static_cast<uint16_t>(record.fieldNumber));
  if (!IsBlobRecord(driver, record.fieldNumber)) {
    // The image has the field's width at the time it was noted, so the field must still be that
    // wide when the bytes are copied back.
    if (!record.valueImage.empty())
      std::memcpy(driver.GetFieldWritePointer(field), record.valueImage.data(), record.valueImage.size());
    driver.SetModified();
    return;
  }
  // The newer value may be longer than the old one. With 900 bytes now and 300 in the image, the
  // last 600 would stay behind without the cut.
  if (const uint16_t result = driver.TruncateBlob(field, 0)) ReportEngineError(result, true);
  if (record.imageOffset < 0) {
    for (size_t at = 0; at < record.valueImage.size();) {
      const uint32_t count = static_cast<uint32_t>(std::min<size_t>(kImageChunk, record.valueImage.size() - at));
      if (const uint16_t result = driver.WriteBlobBytes(field, static_cast<uint32_t>(at), count, record.valueImage.data() + at))
        ReportEngineError(result, true);
      at += count;
    }
    return;
  }
  uint8_t chunk[kImageChunk];
  try {
    for (int32_t at = 0; at < record.imageLength;) {
      const uint32_t count = std::min<uint32_t>(kImageChunk, static_cast<uint32_t>(record.imageLength - at));
      // The place is worked out anew for each piece: an image of 600 bytes at offset 1300 is read
      // as 512 bytes from 1300 and 88 from 1812.
      m_imageFile.Seek(record.imageOffset + at, CFile::begin);
      m_imageFile.Read(chunk, count);
      if (const uint16_t result = driver.WriteBlobBytes(field, static_cast<uint32_t>(at), count, chunk))
        ReportEngineError(result, true);
      at += static_cast<int32_t>(count);
    }
  } catch (CFileException &e) {
    RaiseErrorText(FileErrorToRuntimeError(e.m_cause, CFile::modeReadWrite), m_imageFileName.c_str());
  }
}

// The caller erases the entry at `at` after a result of 0, so Undo may erase only entries before
// it. On any other result the entry stays in the log.
uint16_t CTransactionLog::Undo(CMerlaDriver &driver, std::list<CTransactionRecord>::iterator &at, bool all) {
  CTransactionRecord &record = *at;
  switch (record.type) {
    case kLogFieldImage: RestoreImage(driver, record); break;
    // The images noted after this entry are newer and so already restored; the write now stores
    // the record with its old values.
    case kLogEditBegan: return driver.WriteRecord();
    case kLogAppended:
    case kLogRecalled: return driver.DeleteRecord();
    case kLogBulkAppended:
      // Newest first, each record reached by its number.
      while (record.recordCount > 0) {
        const uint32_t number = record.recordNumber + record.recordCount - 1;
        if (uint16_t result = Position(driver, record, number)) return result;
        if (uint16_t result = driver.DeleteRecord()) return result;
        --record.recordCount;
      }
      break;
    case kLogDeleted:
      if (driver.SupportsSoftDelete()) return driver.RecallRecord();
      {
        // A blank record takes the images that follow; it is appended when
        // the walk meets the deletion's first marker.
        if (uint16_t result = driver.AppendBlank()) return result;
        // `next` stays on the last marker while the entries before it are erased; erasing from a
        // std::list leaves the other iterators valid.
        auto next = at;
        while (next != m_records.begin()) {
          auto previous = std::prev(next);
          if (previous->driverSlot != record.driverSlot || (!all && previous->level != m_level)) break;
          if (previous->type != kLogFieldImage) break;
          RestoreImage(driver, *previous);
          m_records.erase(previous);
        }
        // Reaching the first marker means the images are all back. It is erased here, and the last
        // marker by the caller.
        if (next != m_records.begin() && std::prev(next)->type == kLogDeleted) {
          m_records.erase(std::prev(next));
          return driver.WriteRecord();
        }
      }
      break;
    case kLogOrderChanged: driver.SetOrder(record.indexName, record.tagName, 0, false, false); break;
    default: break;  // 3, 8 and 9: reached, nothing else to undo
  }
  return 0;
}

bool CTransactionLog::RollbackLocalTransaction(bool all, uint16_t *failure, std::string *where) {
  bool completed = true;
  if (!m_records.empty()) {
    // Declared before the silence and the pauses, so it is destroyed after them and noting is
    // still off while they end.
    InactiveWhile inactive(m_active);
    for (uint16_t area = 0; area < kCommandAreaCount; ++area)
      if (CMerlaDriver *driver = GetAreaDriver(area)) driver->BeforeMove();
    // The windows hear of the rollback once, when it is over.
    std::optional<TableWindowsSilence> silence(std::in_place);
    // A record is reached and then taken back over several steps: a
    // constrained child held to its parent's key could neither reach a
    // record of another key nor stay on it in between.
    std::list<RelationSyncPause> paused;
    for (uint16_t area = 0; area < kCommandAreaCount; ++area)
      if (CMerlaDriver *driver = GetAreaDriver(area)) paused.emplace_back(*driver);
    while (!m_records.empty()) {
      auto at = std::prev(m_records.end());
      // Without `all` the walk ends at the first entry of an outer level.
      if (!all && at->level != m_level) break;
      CMerlaDriver *driver = GetSlotDriver(at->driverSlot);
      // A table closed in the meantime cannot be changed back; its entry is dropped and the
      // rollback still counts as complete.
      if (!driver || !driver->IsOpen()) {
        m_records.erase(at);
        continue;
      }
      uint16_t result = NeedsPosition(*driver, at->type) ? Position(*driver, *at, at->recordNumber) : 0;
      if (result == 0) result = Undo(*driver, at, all);
      if (result) {
        completed = false;
        if (failure) *failure = result;
        const uint32_t number = at->recordCount ? at->recordNumber + at->recordCount - 1 : at->recordNumber;
        if (where) *where = "record " + std::to_string(number) + " of " + driver->GetTableNameBuffer();
        break;
      }
      m_records.erase(at);
    }
    // Lifted before the loop below, which sends each area its one notification. That loop also
    // runs after a stopped walk, so locks are released then too.
    silence.reset();
    for (uint16_t area = 0; area < kCommandAreaCount; ++area) {
      CMerlaDriver *driver = GetAreaDriver(area);
      if (!driver) continue;
      driver->Unlock();
      NotifyTableWindows(area, kTableWindowsBulkChangeDone, 0);
    }
  }
  // What could not be taken back stays with its level for another rollback.
  if (completed && m_level > 0) --m_level;
  // After a stopped walk the level is unchanged, so noting goes on for the transaction that is
  // still open.
  m_active = m_level > 0;
  if (completed) EndEngineTransaction();
  return completed;
}

void CTransactionLog::EndAllTransactions() {
  bool whole = true;
  // The first call empties the list for all levels but lowers the level by one. From level 3 the
  // next two calls find no entries and only count down, the last one ending the engine
  // transaction. A walk that stops ends the loop with `whole` false.
  while (m_level > 0 && (whole = RollbackLocalTransaction(true))) {
  }
  m_records.clear();
  m_level = 0;
  m_active = 0;
  // The level must already be 0 here, or the call would do nothing. After a complete rollback the
  // handle is gone and nothing happens; after a stopped one the engine takes its transaction back.
  EndEngineTransaction(whole);
  if (m_imageOpen) {
    m_imageFile.Close();
    m_imageOpen = false;
    std::remove(m_imageFileName.c_str());
  }
}

// ---- The current session's log ----

bool IsTransactionActive() {
  const CWorkAreaContext &context = CurrentContext();
  return context.transactionLog && context.transactionLog->IsActive();
}

void RequireNoTransaction() {
  if (IsTransactionActive()) RaiseError(kErrorTransactionOpen);
}

// While a rollback or commit works on the tables the log is inactive, so changes reported through
// here are dropped.
void LogCurrentTableChange(CMerlaDriver &driver, uint32_t type, const CVar *field) {
  if (IsTransactionActive()) CurrentContext().transactionLog->LogTableChange(driver, type, field);
}

void LogFieldRefChange(CMerlaDriver &driver, const CVar &field) {
  if (!IsTransactionActive() || driver.GetCursorState() != 0) return;
  CTransactionLog &log = *CurrentContext().transactionLog;
  // Must run before the field changes, while IsModified still tells the first change from later
  // ones. Two changes and a write give types 2, 1, 1, 3; the rollback reaches the row at 3,
  // restores both images and writes at 2. If one field went from 5 to 7 to 9, the images 7 and
  // then 5 are put back, so the oldest value wins.
  if (!driver.IsModified()) log.LogTableChange(driver, kLogEditBegan, nullptr);
  log.LogTableChange(driver, kLogFieldImage, &field);
}

void StartTransaction() {
  RequireNoTransaction();
  CWorkAreaContext &context = CurrentContext();
  // The first entry of the session's list is taken as the standard database; with an empty list
  // the log runs without an engine transaction.
  const SessionDatabase *standard = context.databases.empty() ? nullptr : context.databases[0].get();
  SessionLog(context).BeginLocalTransaction(standard ? standard->handle : 0);
}

void CommitTransaction() {
  CWorkAreaContext &context = CurrentContext();
  // Pending records are committed while the log is still active. If a driver raises an error here,
  // the log's commit is not reached and the transaction stays open.
  for (uint16_t area = 0; area < kCommandAreaCount; ++area)
    if (CMerlaDriver *driver = GetAreaDriver(area)) driver->CommitRecord();
  SessionLog(context).CommitLocalTransaction();
}

void RollbackTransaction(bool all) {
  uint16_t failure = 0;
  std::string where;
  if (SessionLog(CurrentContext()).RollbackLocalTransaction(all, &failure, &where)) return;
  // The rest of the transaction stays for another rollback; say where it
  // stopped.
  RaiseErrorText(kErrorRecordUnreachable, where.c_str());
}

bool ResolveOpenTransaction() {
  // Unlike CommitTransaction, this does not ask the areas to commit their records first.
  if (IsTransactionActive()) CurrentContext().transactionLog->CommitLocalTransaction();
  return true;
}

void LogCurrentBulkAppend(CMerlaDriver &driver, uint32_t first, uint32_t count) {
  if (IsTransactionActive()) CurrentContext().transactionLog->LogBulkAppend(driver, first, count);
}

void EndSessionTransactions(CWorkAreaContext &context) {
  // The log object remains, emptied. Its destructor calls EndAllTransactions again and then finds
  // no level, no entries and no open file.
  if (context.transactionLog) context.transactionLog->EndAllTransactions();
}
