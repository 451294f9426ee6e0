// The transaction log of standard databases: while a transaction is open,
// every table driver of the session notes what it is about to change or has
// changed (field before-images, written, appended, deleted and recalled
// records, locks and index orders), and a rollback walks the notes from the
// newest, taking each change back. BLOB before-images go to a scratch file
// of the temporary folder that only its owner may read (a protected
// table's stay in memory, never on disk in the clear). Beneath the log
// runs an engine transaction of the standard database, so that a crash
// takes the changes back at the tables' next open; the log's own rollback
// keeps its rules, and the engine's level then ends with what it left.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"
#include "platform/mfc/file.h"

class CMerlaDriver;
struct CVar;

// What a record of the log notes; the driver writes each at the point named.
enum TransactionRecordType : uint32_t {
  kLogFieldImage = 1,    // before a field of the current record changes
  kLogEditBegan = 2,     // before the first field change of a record
  kLogWritten = 3,       // after a record was written
  kLogAppended = 4,      // after a record was appended
  kLogBulkAppended = 5,  // after a group of records was appended
  kLogDeleted = 6,       // after a record was deleted
  kLogRecalled = 7,      // after a record was recalled
  kLogTableLocked = 8,   // after a table lock was taken
  kLogRecordLocked = 9,  // after a record lock was taken
  kLogOrderChanged = 10, // when the index order changes: the previous one
};

struct CTransactionRecord {
  uint32_t type = 0;
  int16_t driverSlot = -1;
  int16_t level = 0;
  int16_t fieldNumber = -1;
  int32_t imageOffset = 0;  // -1: the BLOB image is valueImage itself
  int32_t imageLength = 0;
  uint32_t recordNumber = 0;
  // A group of appended records: how many follow recordNumber.
  uint32_t recordCount = 0;
  std::vector<uint8_t> bookmark;
  std::vector<uint8_t> valueImage;
  std::string indexName, tagName;
};

class CTransactionLog {
 public:
  CTransactionLog() = default;
  ~CTransactionLog();
  CTransactionLog(const CTransactionLog &) = delete;
  CTransactionLog &operator=(const CTransactionLog &) = delete;

  // A new level; the outermost also begins an engine transaction on the
  // database (0: none), whose failure leaves no level begun.
  void BeginLocalTransaction(ENGHandle database = 0);
  // Notes a change of the driver's current record (field: type 1's field
  // reference). Nothing while the log is inactive. A failure rolls back
  // every level and passes on.
  void LogTableChange(CMerlaDriver &driver, uint32_t type, const CVar *field);
  // A group of `count` records appended from record number `first` on.
  void LogBulkAppend(CMerlaDriver &driver, uint32_t first, uint32_t count);
  void CommitLocalTransaction();
  // Takes back the innermost level (all: every level). False when a record
  // could not be reached again: the walk stopped there, the entries not yet
  // taken back stay in the log and the level stays open; `failure` then
  // holds the engine's result and `where` names the record and table.
  bool RollbackLocalTransaction(bool all, uint16_t *failure = nullptr, std::string *where = nullptr);
  // Rolls back every level as far as it can, then drops the image file.
  void EndAllTransactions();

  // Stops and resumes the noting (the log's own acts and grouped operations).
  void SetActive(bool active) { m_active = active && m_level > 0; }
  int16_t Level() const { return m_level; }
  bool IsActive() const { return m_active != 0; }
  size_t RecordCount() const { return m_records.size(); }

 private:
  void StoreImage(CMerlaDriver &driver, const CVar &field, CTransactionRecord &record);
  void RestoreImage(CMerlaDriver &driver, const CTransactionRecord &record);
  void OpenImageFile();
  // The outermost level ended: the engine's level ends with what the log
  // left, made durable (its failure is raised); taken back instead when
  // the log could not take its own changes back.
  void EndEngineTransaction(bool keep = true);
  // Puts the driver on the record's row; the engine's result.
  uint16_t Position(CMerlaDriver &driver, const CTransactionRecord &record, uint32_t recordNumber);
  // Takes back one record of the walk; 0 or the result that stopped it.
  uint16_t Undo(CMerlaDriver &driver, std::list<CTransactionRecord>::iterator &at, bool all);

  std::list<CTransactionRecord> m_records;  // newest at the tail
  CFile m_imageFile;
  bool m_imageOpen = false;
  int16_t m_level = 0;
  int16_t m_active = 0;
  std::string m_imageFileName;
  int32_t m_writePosition = 0;
  ENGHandle m_engineDatabase = 0, m_engineTransaction = 0;
};

// ---- The current session's log ----
// Whether the current session has a transaction open.
bool IsTransactionActive();
// Run-time error 234 when a transaction is open.
void RequireNoTransaction();
// LogTableChange on the current session's log when a transaction is open.
void LogCurrentTableChange(CMerlaDriver &driver, uint32_t type, const CVar *field = nullptr);
// Before a field of the driver's current record changes: type 2 for the
// record's first change, then type 1 for the field.
void LogFieldRefChange(CMerlaDriver &driver, const CVar &field);
// The transaction commands of the standard database: 234 when one is open
// already; the commit asks every area whether its record may be left.
void StartTransaction();
void CommitTransaction();
// Raises the failure of a rollback that stopped (see RollbackLocalTransaction).
void RollbackTransaction(bool all);
// Commits the innermost level when a transaction is open; true.
bool ResolveOpenTransaction();
// `count` records appended from record number `first` on, as one group.
void LogCurrentBulkAppend(CMerlaDriver &driver, uint32_t first, uint32_t count);
void InstallTransactionCommands();
// The session is closing: its log is rolled back and dropped.
void EndSessionTransactions(struct CWorkAreaContext &context);
