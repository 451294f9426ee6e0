// Setting the index files of a table aside during a bulk change and bringing
// them back: reopened, rebuilt once, and the order that was current restored.
#include "data/engine/reindex_suspension.h"

#include <algorithm>

#include "data/engine/engine_calls.h"
#include "data/engine/engine_index_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "foundation/runtime_error.h"

namespace {
// Closes the non-production index files for a bulk change, then reopens them and rebuilds the
// table's indexes in one pass. The suspension object holds the closed names and the current order,
// both read before any file closes. Restore reports failures and selects the order again;
// destruction without it does the same reopening but drops the result.
constexpr int kErrorNotExclusive = 110;
constexpr int kReindexSuspensionErrorReadOnlyTable = 287;
}  // namespace

void SuspendIndexesForBulkChange(CMerlaDriver &driver, bool reindex, std::optional<CReindex> &suspension) {
  if (driver.IsReadOnly()) RaiseErrorText(kReindexSuspensionErrorReadOnlyTable, driver.GetTableNameBuffer());
  if (reindex && driver.HasIndexes()) {
    if (!driver.IsExclusive()) RaiseErrorText(kErrorNotExclusive, driver.GetTableNameBuffer());
    suspension.emplace(driver);
  }
}

CReindex::CReindex(CMerlaDriver &driver) : m_driver(driver) {
  IndexInfo info;
  if (driver.HasOrder() && driver.GetIndexInfo(0, info) == 0) {
    m_orderFile = info.file;
    m_orderTag = info.tag;
  }
  std::string production;
  driver.IsProductionIndexOpen(production);
  const uint16_t count = driver.GetIndexCount();
  // Number 0 above is the current order; the others count from 1. A file holding several tags is
  // kept once: files P, A, A, B with P as production leave A and B.
  for (uint16_t n = 1; n <= count; ++n)
    if (driver.GetIndexInfo(n, info) == 0 && info.file != production &&
        std::find(m_closedFiles.begin(), m_closedFiles.end(), info.file) == m_closedFiles.end())
      m_closedFiles.push_back(info.file);
  driver.CommitRecord();
  for (const std::string &file : m_closedFiles) driver.CloseIndexWithCharset(file);
  driver.RefreshIndexInfo();
}

CReindex::~CReindex() {
  if (!m_restored) Reopen();
}

uint16_t CReindex::Reopen() {
  // Set before any work, so that an error raised out of Restore does not make the destructor
  // reopen and rebuild again.
  m_restored = true;
  m_driver.CommitRecord();
  const bool onRecord = !m_driver.IsEof() && !m_driver.IsBof();
  const uint32_t record = m_driver.GetRecordNumber();
  // Holds the first failure; later files are still opened and the rebuild still runs.
  uint16_t failure = 0;
  for (const std::string &file : m_closedFiles) {
    const uint16_t result = m_driver.OpenIndexWithCharset(file);
    if (result && !failure) failure = result;
  }
  const uint16_t rebuilt = m_driver.ReindexTable();
  if (rebuilt && !failure) failure = rebuilt;
  m_driver.RefreshIndexInfo();
  if (onRecord) m_driver.GoToRecord(record, false);
  return failure;
}

void CReindex::Restore() {
  if (const uint16_t failure = Reopen()) ReportEngineError(failure, true);
  // The order is chosen again on the record the change left current.
  if (!m_orderTag.empty()) m_driver.SetOrder(m_orderFile, m_orderTag, 0, false, false);
}
