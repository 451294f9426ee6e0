// The table list beside the look-in controls.
#include "controls/table_and_sql_controls.h"

#include "controls/runtime_error_guard.h"
#include "data/access/table_query_owner.h"
#include "foundation/current_directory.h"
#include "foundation/dialog_value_helpers.h"
#include "foundation/directory_list.h"
#include "foundation/file_types.h"
#include "foundation/locale.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Offers the tables of the chosen place in one list and turns the selected row into a query. A
// change of place refills the list, and each refill selects the first row and sets the buttons to
// match. The selected row becomes a file path or a plain table name, and the name of a chosen
// database is put before it. Creating the query runs under a guard that shows a runtime error, and
// the chosen reference is remembered only on success.
constexpr int kSqlFileType = 3, kQueryFileType = 2;

// The length test comes first, since a name shorter than the extension would make the pointer
// start before the text.
bool EndsWithExtensionOf(const std::string &name, int type) {
  const std::string extension = GetFileTypeExtension(type);
  return name.size() >= extension.size() &&
         EqualStringsNoCase(name.c_str() + name.size() - extension.size(), extension.c_str());
}

}  // namespace

void CTableAndSQLControls::SubclassControls(CDialog &dialog) {
  CDirectoryAndDatabaseControls::SubclassControls(dialog);
  tableList.SubclassDlgItem(kTableList, &dialog);
  FillTables(dialog);
}

void CTableAndSQLControls::UnsubclassControls() {
  CDirectoryAndDatabaseControls::UnsubclassControls();
  // The check allows this call when the list was never subclassed.
  if (tableList.m_hWnd) tableList.UnsubclassWindow();
}

bool CTableAndSQLControls::OnLookInChanged(CDialog &dialog) {
  // When the choice cannot be applied, the list keeps the rows it had.
  if (!ApplySelection()) return false;
  FillTables(dialog);
  return true;
}

bool CTableAndSQLControls::OnBrowse(CDialog &dialog) {
  if (!BrowseDirectory(dialog)) return false;
  FillTables(dialog);
  return true;
}

void CTableAndSQLControls::FillTables(CDialog &dialog) {
  tableList.ResetContent();
  // The list was emptied once above, so the SQL files, the query files and then the tables all add
  // up in it.
  for (int type : {kSqlFileType, kQueryFileType})
    FillDirectoryList(tableList.m_hWnd, 0, (std::string("*") + GetFileTypeExtension(type)).c_str());
  FillTableList(tableList.m_hWnd);
  if (tableList.GetCount() > 0) tableList.SetCurSel(0);
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the buttons have to be updated by hand.
  UpdateTableButtons(dialog);
}

bool CTableAndSQLControls::GetSelectedTable(std::string &name) {
  const int selected = tableList.GetCurSel();
  CString text;
  if (selected < 0 || tableList.GetText(selected, text) == LB_ERR) return false;
  name = static_cast<const char *>(text);
  if (IsSelectedDirectory() || EndsWithExtensionOf(name, kSqlFileType) || EndsWithExtensionOf(name, kQueryFileType)) {
    CFileName directory;
    GetCurrentDirectoryFull(directory);
    // No separator is added here, so the directory text has to end in one.
    name = std::string(directory.Text()) + name;
  }
  return true;
}

void CTableAndSQLControls::UpdateTableButtons(CDialog &dialog) {
  const bool chosen = tableList.GetCurSel() >= 0;
  const UINT defaultButton = chosen ? kOpenButton : kBrowse;
  // This only tells the dialog which button Enter presses; the buttons' looks change through
  // BM_SETSTYLE below. Exactly one id gets the default style, and a button the dialog lacks is
  // skipped.
  dialog.SendMessage(DM_SETDEFID, defaultButton, 0);
  for (UINT id : {kOtherButton, kOpenButton, kBrowse})
    if (HWND button = ::GetDlgItem(dialog.m_hWnd, static_cast<int>(id)))
      SendMessageA(button, BM_SETSTYLE, id == defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  if (HWND open = ::GetDlgItem(dialog.m_hWnd, kOpenButton)) EnableWindow(open, chosen);
}

void CTableAndSQLControls::BuildTableReference(const std::string &tableName, ISupports *owner, ISupports *&query,
                                               ISupports *&rowset) {
  const std::string database = IsSelectedDatabase() ? GetSelectedEntry() : std::string();
  // Table "orders" in database "shop" gives ":shop:orders"; without a database it stays "orders".
  const std::string reference = database.empty() ? tableName : ":" + database + ":" + tableName;
  AddTableQueryToOwner(owner, reference, query, rowset);
}

bool CTableAndSQLControls::CreateQueryForSelection(int &tableChosen, ISupports *owner, ISupports *&query,
                                                   ISupports *&rowset) {
  // Cleared before the first return, so the caller finds null pointers when nothing is selected.
  query = rowset = nullptr;
  tableChosen = 0;
  std::string reference;
  if (!GetSelectedTable(reference)) return false;
  // Set before the attempt, so false with 1 here means the query failed, and false with 0 that no
  // table was selected.
  tableChosen = 1;
  const std::string database = IsSelectedDatabase() ? GetSelectedEntry() : std::string();
  if (!database.empty()) reference = ":" + database + ":" + reference;
  const bool made = RunShowingRuntimeError(
      [&] {
        ClearOwnerDataObjects(owner, database);
        AddTableQueryToOwner(owner, reference, query, rowset);
      },
      tableList.m_hWnd ? ::GetParent(tableList.m_hWnd) : nullptr);
  if (!made) return false;
  chosenTable = reference;
  chosenDatabase = database;
  return true;
}
