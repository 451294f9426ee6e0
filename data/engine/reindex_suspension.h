// CReindex: sets a table's indexes aside for a bulk change (APPEND FROM,
// APPEND FROM ARRAY and REPLACE FROM ARRAY with REINDEX) and rebuilds them once at its
// end. The index files other than the production one are closed, so the
// change does not maintain them key by key; the production file keeps its
// tags open and maintained, so a failure can never lose them.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CMerlaDriver;

class CReindex {
 public:
  // The table is open exclusively and has indexes.
  explicit CReindex(CMerlaDriver &driver);
  // Without Restore (a failure is on its way) the files are reopened and
  // rebuilt as well as they can be; their errors give way to the failure.
  ~CReindex();
  CReindex(const CReindex &) = delete;
  CReindex &operator=(const CReindex &) = delete;

  // Reopens the closed files, rebuilds every index and makes the order
  // current again; a file that cannot be reopened or an index that cannot
  // be rebuilt raises the engine's error.
  void Restore();

 private:
  uint16_t Reopen();

  CMerlaDriver &m_driver;
  std::vector<std::string> m_closedFiles;
  std::string m_orderFile;
  std::string m_orderTag;
  bool m_restored = false;
};

// Before a bulk change: a read-only table refuses at once (287); with
// `reindex` an indexed table must be open exclusively (110), and its indexes
// are set aside until `suspension` ends.
void SuspendIndexesForBulkChange(CMerlaDriver &driver, bool reindex, std::optional<CReindex> &suspension);
