// The workspace's record commands on a running form. The form window is the
// active MDI child, so the menus' and tool bars' commands reach it before
// the main frame: it answers them for the rowset the form shows, and for
// the current work area of the session when the form has no rowset. A
// rowset method answering false takes the fallback each command names
// (the next row at the end of the set goes back one); the rowset's own
// errors pass on to the caller.
#include <string>

#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "forms/panel_object.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/scoped_cell.h"
#include "objects/method_arguments.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/menu.h"
#include "platform/win32/user/menu.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"

namespace {

// The rowset's states.
constexpr int32_t kRecordCommandsBrowse = 1;
constexpr int32_t kRecordCommandsEdit = 2;
constexpr int32_t kRecordCommandsAppend = 3;
constexpr int32_t kRecordCommandsFilter = 4;
constexpr int32_t kRecordCommandsLocate = 5;

// The texts of the locate and filter items by state, the one a failed
// locate or filter shows, and the state pane's.
constexpr UINT kBeginLocateText = 31720, kApplyLocateText = 31721;
constexpr UINT kBeginFilterText = 31722, kApplyFilterText = 31723;
constexpr UINT kNothingFoundText = 31924;
constexpr UINT kLockRecordItemText = 31568, kUnlockRecordItemText = 31569;
constexpr UINT kBrowsePaneText = 30040, kEditPaneText = 30041, kAppendPaneText = 30042, kLocatePaneText = 30043,
               kFilterPaneText = 30044, kEndOfSetPaneText = 30045;
constexpr int kRecordCommandTextLength = 255;
constexpr UINT kEditRowCommand = 3109;
// The appending state of a work area's buffered record.
constexpr int kRecordCommandsAreaAppend = 3;

CMethodArguments RecordCommandNoArguments() {
  return CMethodArguments(0, [](int32_t) -> const CVar * { return nullptr; });
}

// `next` with a number passes that one argument.
int32_t NextRows(IRowSetProps &rowset, int32_t count) {
  ScopedCell rows;
  CVar::SetInt(*rows, count);
  const CVar *cell = &*rows;
  return rowset.Next(CMethodArguments(1, [cell](int32_t) { return cell; }));
}

int32_t NextRow(IRowSetProps &rowset) { return rowset.Next(RecordCommandNoArguments()); }

// The three tests the rules share: open (a rowset with a handle),
// editable (open and live) and positioned (editable, not at the end).
bool RowsetOpen(IRowSetProps *rowset) { return rowset && rowset->Handle() != 0; }

// The driver of the session's current work area; null when it is not in use.
CMerlaDriver *RecordCommandsAreaDriver() {
  const uint16_t area = CurrentWorkArea();
  return IsAreaInUse(area) ? GetAreaDriver(area) : nullptr;
}

// Record locks are taken on a table open shared.
bool RecordCommandsCanLockRecords(CMerlaDriver &driver) { return driver.GetShareMode() == 1; }

void SetRecordCommandText(CCmdUI *pCmdUI, UINT id) {
  pCmdUI->SetText(LoadResourceText(id, kRecordCommandTextLength).c_str());
}

}  // namespace

IRowSetProps *CDefWind::FormRowsetProps() {
  return GetInterfaceAs<IRowSetProps>(m_aggregate->Rowset(nullptr, 0), IID_IRowSetProps);
}

bool CDefWind::CurrentControlAcceptsLeaving() {
  return !m_currentControl || m_currentControl->ValidateOnLeave();
}

void CDefWind::OnFirstRowCommand() {
  if (IRowSetProps *rowset = FormRowsetProps()) {
    if (!rowset->First(RecordCommandNoArguments())) NextRows(*rowset, -1);
  } else if (CMerlaDriver *driver = RecordCommandsAreaDriver()) {
    driver->GoTop(true);
  }
}

void CDefWind::OnLastRowCommand() {
  if (IRowSetProps *rowset = FormRowsetProps()) {
    if (!rowset->Last(RecordCommandNoArguments())) NextRow(*rowset);
  } else if (CMerlaDriver *driver = RecordCommandsAreaDriver()) {
    driver->GoBottom(true);
  }
}

void CDefWind::OnNextRowCommand() {
  if (IRowSetProps *rowset = FormRowsetProps()) {
    // Past the last row the set is at its end: one back is the last again.
    if (!NextRow(*rowset)) NextRows(*rowset, -1);
  } else if (CMerlaDriver *driver = RecordCommandsAreaDriver(); driver && CurrentControlAcceptsLeaving()) {
    if (driver->SkipRecords(1, true) != 0 && driver->IsEof()) driver->SkipRecords(-1, true);
  }
}

void CDefWind::OnPreviousRowCommand() {
  if (IRowSetProps *rowset = FormRowsetProps()) {
    if (!NextRows(*rowset, -1)) NextRow(*rowset);
  } else if (CMerlaDriver *driver = RecordCommandsAreaDriver(); driver && CurrentControlAcceptsLeaving()) {
    driver->SkipRecords(-1, true);
  }
}

void CDefWind::OnAddRowCommand() {
  if (IRowSetProps *rowset = FormRowsetProps())
    rowset->BeginAppend(RecordCommandNoArguments());
  else if (CMerlaDriver *driver = RecordCommandsAreaDriver())
    driver->BeginBufferedRecord(kRecordCommandsAreaAppend);
}

void CDefWind::OnEditRowCommand() {
  if (IRowSetProps *rowset = FormRowsetProps()) rowset->BeginEdit(RecordCommandNoArguments());
}

void CDefWind::OnSaveRowCommand() {
  if (IRowSetProps *rowset = FormRowsetProps())
    rowset->Save(RecordCommandNoArguments());
  else if (IsAreaInUse(CurrentWorkArea()))
    PostAreaChanges(CurrentWorkArea());
}

void CDefWind::OnAbandonRowCommand() {
  if (IRowSetProps *rowset = FormRowsetProps())
    rowset->Abandon(RecordCommandNoArguments());
  else if (IsAreaInUse(CurrentWorkArea()))
    AbandonAreaChanges(CurrentWorkArea());
}

void CDefWind::OnDeleteRowCommand() {
  IRowSetProps *rowset = FormRowsetProps();
  if (!rowset || rowset->EndOfSet()) return;
  rowset->Delete(RecordCommandNoArguments());
  // The last row gone, the form shows the one before it.
  if (rowset->EndOfSet()) NextRows(*rowset, -1);
}

void CDefWind::OnLockRowCommand() {
  // A rowset locks its rows itself: the command is the work area's.
  CMerlaDriver *driver = RecordCommandsAreaDriver();
  if (!driver || !RecordCommandsCanLockRecords(*driver)) return;
  const uint16_t result = driver->GetLockStatus() != 0 ? driver->Unlock() : driver->LockRecord(false);
  // A lock another user holds is the user's error to see.
  if (result) ReportEngineError(result, true);
}

void CDefWind::OnRequeryCommand() {
  IRowSetProps *rowset = FormRowsetProps();
  if (auto *query = rowset ? GetInterfaceAs<IQueryProps>(rowset->Parent(), IID_IQueryProps) : nullptr)
    query->Requery(RecordCommandNoArguments());
}

void CDefWind::ReportNothingFound() {
  ShowErrorBox(LoadResourceText(kNothingFoundText, kRecordCommandTextLength), m_hWnd);
  OnPreviousRowCommand();
}

void CDefWind::OnLocateCommand() {
  IRowSetProps *rowset = FormRowsetProps();
  auto *locate = rowset ? GetInterfaceAs<IRowSetLocate>(m_aggregate->Rowset(nullptr, 0), IID_IRowSetLocate) : nullptr;
  if (!locate) return;
  if (rowset->State() != kRecordCommandsLocate) {
    locate->BeginLocate(RecordCommandNoArguments());
    return;
  }
  if (!locate->ApplyLocate(RecordCommandNoArguments())) ReportNothingFound();
}

void CDefWind::OnFilterCommand() {
  IRowSetProps *rowset = FormRowsetProps();
  auto *locate = rowset ? GetInterfaceAs<IRowSetLocate>(m_aggregate->Rowset(nullptr, 0), IID_IRowSetLocate) : nullptr;
  if (!locate) return;
  if (rowset->State() != kRecordCommandsFilter) {
    locate->BeginFilter(RecordCommandNoArguments());
    return;
  }
  if (!locate->ApplyFilter(RecordCommandNoArguments())) ReportNothingFound();
}

void CDefWind::OnClearFilterCommand() {
  auto *locate = GetInterfaceAs<IRowSetLocate>(m_aggregate->Rowset(nullptr, 0), IID_IRowSetLocate);
  if (locate) locate->ClearFilter(RecordCommandNoArguments());
}

void CDefWind::OnUpdateRowMoveCommand(CCmdUI *pCmdUI) {
  pCmdUI->Enable(FormRowsetProps() || RecordCommandsAreaDriver());
}

void CDefWind::OnUpdateAddRowCommand(CCmdUI *pCmdUI) {
  IRowSetProps *rowset = FormRowsetProps();
  // Without a rowset a new record can be begun in a work area in use, as
  // its changes can be saved and abandoned there.
  if (!rowset) {
    pCmdUI->Enable(IsAreaInUse(CurrentWorkArea()));
    return;
  }
  pCmdUI->Enable(rowset->State() != kRecordCommandsAppend || rowset->Modified(0, 0));
}

void CDefWind::OnUpdateEditRowCommand(CCmdUI *pCmdUI) {
  // A quick form, made to browse a table, offers no edit item.
  const char *runTable = m_aggregate->RunTableInfo(nullptr, 0);
  if (runTable && *runTable && pCmdUI->m_pMenu) {
    ::DeleteMenu(pCmdUI->m_pMenu->m_hMenu, kEditRowCommand, MF_BYCOMMAND);
    return;
  }
  IRowSetProps *rowset = FormRowsetProps();
  pCmdUI->Enable(rowset && rowset->State() == kRecordCommandsBrowse);
}

void CDefWind::OnUpdateSaveRowCommand(CCmdUI *pCmdUI) {
  IRowSetProps *rowset = FormRowsetProps();
  if (!rowset) {
    pCmdUI->Enable(IsAreaInUse(CurrentWorkArea()));
    return;
  }
  // A value typed into a control bound to a field is not in the row yet.
  const bool typed = m_currentControl && m_currentControl->BoundField() &&
                     m_currentControl->HasFlag(kControlValueChanged);
  pCmdUI->Enable(rowset->Modified(0, 0) || typed);
}

void CDefWind::OnUpdateAbandonRowCommand(CCmdUI *pCmdUI) {
  IRowSetProps *rowset = FormRowsetProps();
  if (!rowset) {
    pCmdUI->Enable(IsAreaInUse(CurrentWorkArea()));
    return;
  }
  const int32_t state = rowset->State();
  pCmdUI->Enable(rowset->Modified(0, 0) || state == kRecordCommandsAppend || state == kRecordCommandsFilter ||
                 state == kRecordCommandsLocate);
}

void CDefWind::OnUpdateDeleteRowCommand(CCmdUI *pCmdUI) {
  IRowSetProps *rowset = FormRowsetProps();
  if (!rowset && !RecordCommandsAreaDriver())
    pCmdUI->Enable(FALSE);
  else if (rowset && !rowset->EndOfSet())
    pCmdUI->Enable(TRUE);
  // Otherwise the item keeps the state it had.
}

void CDefWind::OnUpdateLockRowCommand(CCmdUI *pCmdUI) {
  CMerlaDriver *driver = RecordCommandsAreaDriver();
  pCmdUI->Enable(driver && RecordCommandsCanLockRecords(*driver));
  if (driver)
    SetRecordCommandText(pCmdUI, driver->GetLockStatus() != 0 ? kUnlockRecordItemText : kLockRecordItemText);
}

void CDefWind::OnUpdateTableDriverCommand(CCmdUI *pCmdUI) { pCmdUI->Enable(RecordCommandsAreaDriver() != nullptr); }

void CDefWind::OnUpdateDisabledCommand(CCmdUI *pCmdUI) { pCmdUI->Enable(FALSE); }

void CDefWind::OnUpdateRequeryCommand(CCmdUI *pCmdUI) {
  IRowSetProps *rowset = FormRowsetProps();
  pCmdUI->Enable(rowset ? rowset->State() != 0 : IsAreaInUse(CurrentWorkArea()));
}

void CDefWind::OnUpdateLocateCommand(CCmdUI *pCmdUI) {
  IRowSetProps *rowset = FormRowsetProps();
  pCmdUI->Enable(rowset != nullptr);
  SetRecordCommandText(pCmdUI, rowset && rowset->State() == kRecordCommandsLocate ? kApplyLocateText : kBeginLocateText);
}

void CDefWind::OnUpdateFilterCommand(CCmdUI *pCmdUI) {
  IRowSetProps *rowset = FormRowsetProps();
  pCmdUI->Enable(rowset != nullptr);
  SetRecordCommandText(pCmdUI, rowset && rowset->State() == kRecordCommandsFilter ? kApplyFilterText : kBeginFilterText);
}

void CDefWind::OnUpdateClearFilterCommand(CCmdUI *pCmdUI) {
  IRowSetProps *rowset = FormRowsetProps();
  const char *filter = rowset ? rowset->Filter(nullptr, 0) : nullptr;
  pCmdUI->Enable(filter && *filter);
}

void CDefWind::OnUpdateRowStatePane(CCmdUI *pCmdUI) {
  IRowSetProps *rowset = FormRowsetProps();
  if (!RowsetOpen(rowset)) return;
  const int32_t state = rowset->State();
  UINT text = kBrowsePaneText;
  if (state == kRecordCommandsLocate)
    text = kLocatePaneText;
  else if (state == kRecordCommandsFilter)
    text = kFilterPaneText;
  else if (state == kRecordCommandsAppend)
    text = kAppendPaneText;
  else if (rowset->EndOfSet())
    text = kEndOfSetPaneText;
  else if (state == kRecordCommandsEdit)
    text = kEditPaneText;
  SetRecordCommandText(pCmdUI, text);
}
