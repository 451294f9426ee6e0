// The states of the table commands and the status panes of a document
// window, from the table of the selected work area and its access rights.
#include <cctype>
#include <string>

#include "data/engine/dbf_rights.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/file_name.h"
#include "foundation/insert_mode.h"
#include "foundation/res_string.h"
#include "foundation/runtime_settings.h"
#include "shell/frames/system_mdi_child.h"

namespace {

constexpr UINT kDeleteRecordText = 31567, kRecallRecordText = 31566;
constexpr UINT kLockRecordText = 31568, kUnlockRecordText = 31569;
constexpr UINT kInsertText = 30023, kOverwriteText = 30024;
// The status panes of a window on a table: its name, the record position
// and the way it is open (read-only, exclusive, locked).
constexpr UINT kTableNamePane = 30011, kRecordPositionPane = 30010, kTableModePane = 30009;

CMerlaDriver *SelectedTable() {
  const uint16_t area = CurrentWorkArea();
  return IsAreaInUse(area) ? GetAreaDriver(area) : nullptr;
}

// Koral tables keep deleted records until packed, so they can be recalled.
bool CanRecall(CMerlaDriver &table) { return table.IsKoralTable() && !GetRuntimeSettings().hideDeleted; }

// Whether the command is enabled; `text` gets a resource text for the
// commands that name what they will do.
bool TableCommandEnabled(UINT id, CMerlaDriver *table, UINT &text) {
  const auto check = [table](int kind) { return table->CheckRight(kind, false); };
  switch (id) {
    case 2031: case 2032: case 2174:
      return false;
    case 2151: case 2161: case 2182: case 2184: case 2185: case 3131: case 3132: case 3135: case 3136:
      return true;
    case 2152: case 2162: case 3113:
      return !table || check(kRightUpdate);
    case 2170:
      return table != nullptr;
    case 2171:
      return AnyAreaInUse();
    case 2172:
      return !table || (check(kRightDelete) && check(kRightUpdate));
    case 2173:
      return !table || (check(kRightDelete) && CanRecall(*table));
    case 2175:
      return !table || check(kRightDelete);
    case 3111: {
      const bool enabled = !table || check(kRightDelete);
      text = enabled && table && CanRecall(*table) && table->IsDeleted() ? kRecallRecordText : kDeleteRecordText;
      return enabled;
    }
    case 2183: case 3110:
      return !table || check(kRightAppend);
    case 3112: {
      // Record locks are taken on a shared table only.
      const bool enabled = !table || table->GetShareMode() == 1;
      text = enabled && table && table->GetLockStatus() != 0 ? kUnlockRecordText : kLockRecordText;
      return enabled;
    }
    case 3130:
      return !table || (table->GetShareMode() == 1 && table->GetRecordCount() > 0);
    default:
      return false;
  }
}

// The selected table as the status bar names it: a server table (one not of
// a standard database) by its file name with all but the first letter in
// lower case, any other by what follows the first dot of its name.
std::string TablePaneText(CMerlaDriver *table) {
  if (!table) return {};
  std::string name = table->GetTableNameBuffer();
  if (!table->IsStandardDatabase()) {
    name = GetFileNamePart(name.c_str());
    for (size_t i = 1; i < name.size(); ++i) name[i] = static_cast<char>(tolower(static_cast<unsigned char>(name[i])));
    return name;
  }
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

}  // namespace

void CSystemMDIChildWnd::OnUpdateTableCommand(CCmdUI *pCmdUI) {
  UINT text = 0;
  CMerlaDriver *table = SelectedTable();
  pCmdUI->Enable(TableCommandEnabled(pCmdUI->m_nID, table, text));
  if (text) pCmdUI->SetText(LoadResString(text));
}

void CSystemMDIChildWnd::OnUpdateTablePane(CCmdUI *pCmdUI) {
  CMerlaDriver *table = SelectedTable();
  std::string text;
  if (pCmdUI->m_nID == kTableNamePane) text = TablePaneText(table);
  else if (table && pCmdUI->m_nID == kRecordPositionPane) text = table->GetPositionStatusText();
  else if (table && pCmdUI->m_nID == kTableModePane) text = table->GetModeStatusText();
  pCmdUI->SetText(text.c_str());
}

void CSystemMDIChildWnd::OnUpdateInsertPane(CCmdUI *pCmdUI) {
  pCmdUI->SetText(LoadResString(IsInsertMode() ? kInsertText : kOverwriteText));
}
