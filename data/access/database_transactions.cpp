// The transactions of the Database class: up to ten nested levels, the
// innermost last, each an engine transaction of the database. A rollback
// makes the work areas on the database read their records again, since
// the buffers may hold values that no longer exist.
#include "data/access/database_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/runtime_error.h"
#include "objects/method_arguments.h"

namespace {

constexpr int kBadIsolationError = 192;
// "Not allowed during a transaction": a level beyond the tenth.
constexpr int kTransactionLimitError = 234;
constexpr uint16_t kNoTransaction = 4;
constexpr uint16_t kEndCommit = 0;
constexpr uint16_t kEndRollback = 2;

}  // namespace

uint16_t CDatabase::BeginTransaction(int32_t levelCode) {
  if (m_transactions.size() >= kMaxTransactions) return 0;
  WritePendingRecords();
  uint32_t isolation = 0;
  if (levelCode == 0) {
    uint16_t length = 0;
    const uint16_t result = EngineGetProperty(GetHandle(), kPropDatabaseDefaultIsolation, &isolation,
                                              sizeof isolation, &length);
    if (result) RaiseEngineError(result, true);
  } else if (levelCode >= 1 && levelCode <= 3) {
    isolation = static_cast<uint32_t>(levelCode - 1);
  } else {
    RaiseError(kBadIsolationError);
  }
  ENGHandle transaction = 0;
  const uint16_t result = EngineBeginTransaction(GetHandle(), static_cast<uint16_t>(isolation), &transaction);
  if (result) RaiseEngineError(result, true);
  m_transactions.push_back(transaction);
  return 1;
}

uint16_t CDatabase::Commit() {
  if (m_transactions.empty()) return kNoTransaction;
  WritePendingRecords();
  const uint16_t result = EngineEndTransaction(GetHandle(), m_transactions.back(), kEndCommit);
  if (result) RaiseEngineError(result, true);
  m_transactions.pop_back();
  return 0;
}

uint16_t CDatabase::Rollback() {
  if (m_transactions.empty()) return kNoTransaction;
  WritePendingRecords();
  const uint16_t result = EngineEndTransaction(GetHandle(), m_transactions.back(), kEndRollback);
  if (result) RaiseEngineError(result, true);
  m_transactions.pop_back();
  MarkAreasUnread();
  return 0;
}

std::vector<CMerlaDriver *> CDatabase::AreasOnDatabase() {
  std::vector<CMerlaDriver *> drivers;
  for (uint16_t area = 0; area < kWorkAreaCount; ++area) {
    CMerlaDriver *driver = GetAreaDriver(area);
    // By the engine handle: the engine names no alias for a folder's tables.
    if (driver && GetHandle() && driver->GetDatabaseHandle() == GetHandle()) drivers.push_back(driver);
  }
  return drivers;
}

// A change a work area holds in its buffer belongs to the level it was
// made in: it is written before a level begins or ends.
void CDatabase::WritePendingRecords() {
  for (CMerlaDriver *driver : AreasOnDatabase()) driver->CommitRecord();
}

void CDatabase::MarkAreasUnread() {
  for (CMerlaDriver *driver : AreasOnDatabase()) driver->MarkRecordUnread();
}

// The script methods answer true when the level began or ended; a level
// that cannot begin or end is an error, never a quiet false.
int32_t CDatabase::BeginTrans(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0)) return 0;
  if (!BeginTransaction(m_isolationLevel + 1)) RaiseErrorText(kTransactionLimitError, "beginTrans");
  return 1;
}

int32_t CDatabase::Commit(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0)) return 0;
  return Commit() == 0;
}

int32_t CDatabase::Rollback(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0)) return 0;
  return Rollback() == 0;
}
