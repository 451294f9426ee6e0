// Whole-table maintenance of a table driver: ZAP, PACK (also the pack in
// place that leaves the indexes alone) and REINDEX. Each refuses what the
// table's state forbids, keeps its relations from pulling the table back to
// a parent's key while it works, names the driver for the engine's progress
// callbacks, runs one engine call under the hourglass and leaves the driver
// on the first record.
#include <string>

#include "data/engine/engine_calls.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/relation_layer.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_windows.h"
#include "data/engine/transaction_log.h"
#include "foundation/message_format.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/startup_switches.h"
#include "foundation/talk.h"
#include "foundation/window_helpers.h"

namespace {

constexpr int kTableMaintenanceErrorNotExclusive = 110;
constexpr int kTableMaintenanceErrorReadOnlyTable = 287;
constexpr uint16_t kCallbackMaintenance = 2;
constexpr UINT kIdZapQuestion = 20530;
constexpr UINT kIdZapTableLine = 20522;
constexpr UINT kTableMaintenanceIdAlertCaption = 20540;
// The modes a table other than Koral is opened again in after PACK.
constexpr uint16_t kPackReopenExclusive = 4;
constexpr uint16_t kPackReopenShared = 0x80;
constexpr uint16_t kPackReopenReading = 8;

}  // namespace

void CMerlaDriver::RequireMaintenance(bool checkReadOnly) {
  RefuseWhileJudged();
  if (checkReadOnly && m_readOnly) RaiseErrorText(kTableMaintenanceErrorReadOnlyTable, m_tableName.c_str());
  if (GetRuntimeSettings().exclusiveMaintenance && !m_exclusive) RaiseErrorText(kTableMaintenanceErrorNotExclusive, m_tableName.c_str());
}

void CMerlaDriver::PrepareMaintenance() {
  ResetMoveState();
  GetEngineInterface()->SetCallbackDriver(this, kCallbackMaintenance);
}

void CMerlaDriver::FinishMaintenance(bool goTop) {
  m_recordCountValid = false;
  if (goTop) GoTop(false);
}

// A server agent has no one to answer: with SAFETY on, ZAP is refused there
// as if the answer were No; the script sets SAFETY OFF to allow it.
bool CMerlaDriver::ConfirmZap() {
  if (!GetRuntimeSettings().safety) return true;
  if (IsServerAgent()) return false;
  const std::string second = FormatMessageText(LoadResString(kIdZapTableLine), FileNamePart(m_tableName).c_str());
  return AskYesNoCancel(LoadResString(kTableMaintenanceIdAlertCaption), LoadResString(kIdZapQuestion), second.c_str(), false,
                        nullptr) == 2;
}

uint16_t CMerlaDriver::ZapTable() {
  RequireNoTransaction();
  if (m_readOnly) RaiseErrorText(kTableMaintenanceErrorReadOnlyTable, m_tableName.c_str());
  if (GetRecordCount() == 0) return 0;
  if (!ConfirmZap()) return 0;
  RequireMaintenance(false);
  uint16_t result;
  {
    RelationSyncPause pause(*this);
    PrepareMaintenance();
    CHourGlass hourglass;
    result = EngineEmptyTable(m_databaseHandle, m_cursor, nullptr, nullptr);
  }
  m_bof = m_eof = true;
  m_fetched = m_previouslyFetched = m_propertiesValid = false;
  FinishMaintenance(false);
  if (result) ReportEngineError(result, true);
  RefreshTable(false);
  GoTop(false);
  NotifyTableWindows(m_workArea, kTableWindowsRecordsRenumbered, 1);
  return 0;
}

// The windows of the area may hold an edit of a record that PACK would
// remove: either refusal stops the command before the table is touched.
bool CMerlaDriver::AskWindowsBeforePack() {
  return SendTableWindowsMessage(m_workArea, kTableWindowsBeforePack, 1) &&
         SendTableWindowsMessage(m_workArea, kTableWindowsBeforeChange, 0);
}

uint16_t CMerlaDriver::PackTable() {
  RequireNoTransaction();
  RequireMaintenance(true);
  if (!AskWindowsBeforePack()) return 0;
  uint16_t result;
  {
    RelationSyncPause pause(*this);
    PrepareMaintenance();
    CHourGlass hourglass;
    result = EnginePackTable(m_databaseHandle, m_cursor, nullptr, nullptr, 1);
  }
  FinishMaintenance(true);
  if (result) ReportEngineError(result, true);
  NotifyTableWindows(m_workArea, kTableWindowsRecordsRenumbered, 1);
  return 0;
}

uint16_t CMerlaDriver::ReindexTable() {
  if (GetIndexCount() == 0) return GetLastEngineResult();
  RequireMaintenance(false);
  EndProgressLine();
  uint16_t result;
  {
    RelationSyncPause pause(*this);
    PrepareMaintenance();
    CHourGlass hourglass;
    result = EngineRegenerateAllIndexes(m_cursor);
  }
  FinishMaintenance(true);
  RecordEngineFailure(result);
  return result;
}

// The engine packs the table through the open cursor; the lock state goes
// with the records it held, and the cursor's modes are read again.
uint16_t CMerlaDriver::ReopenForPack() {
  // Closing would unlink the table's relations: such a table stays open as
  // it is.
  if (GetChildCount(*this) > 0 || IsInRelation(*this)) {
    RecordEngineFailure(kEngNotApplicable);
    return kEngNotApplicable;
  }
  const bool ordered = HasOrder();
  const EngineIndexDescription order = m_index;
  uint16_t result = SuspendTable();
  if (result == 0) {
    // Alone when nobody else has it open, else shared, else for reading.
    for (const uint16_t mode : {kPackReopenExclusive, kPackReopenShared, kPackReopenReading}) {
      result = ResumeTable(nullptr, mode);
      if (result == 0) break;
    }
    if (result) NotifyTableWindows(m_workArea, kTableWindowsClosed, 1);
  }
  if (result == 0 && ordered) {
    result = SwitchIndexWithCharset(m_cursor, IndexFileOf(order), IndexTagOf(order), 0);
    RefreshIndexInfo();
  }
  RecordEngineFailure(result);
  if (result) return result;
  GoTop(false);
  NotifyTableWindows(m_workArea, kTableWindowsRecordsRenumbered, 1);
  return 0;
}

uint16_t CMerlaDriver::PackInPlace() {
  if (!AskWindowsBeforePack()) return 0;
  if (!m_koral) return ReopenForPack();
  PrepareMaintenance();
  uint16_t result;
  {
    CHourGlass hourglass;
    RelationSyncPause pause(*this);
    result = EngineSetProperty(m_cursor, kPropCursorPackInPlace, 1);
  }
  m_autoRecordLock = m_tableLock = false;
  m_explicitLockKind = 0;
  m_fetched = m_previouslyFetched = m_propertiesValid = false;
  if (result == 0 && (result = EngineGetCursorProperties(m_cursor, &m_properties)) == 0) {
    m_readOnly = m_properties.openMode == 1;
    m_exclusive = m_properties.shareMode == 1;
  }
  FinishMaintenance(result == 0);
  RecordEngineFailure(result);
  if (result == 0) NotifyTableWindows(m_workArea, kTableWindowsRecordsRenumbered, 1);
  return result;
}
