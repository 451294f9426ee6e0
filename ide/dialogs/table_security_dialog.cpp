// The table-rights dialog: the rights read through the administrator's
// access, the field list read from the table's header (which protection
// leaves in the clear) without the lock field, the choices kept per field
// while the user moves through the list, and the write.
#include "ide/dialogs/table_security_dialog.h"

#include <algorithm>
#include <cstring>

#include "controls/dialog_object.h"
#include "foundation/file_name.h"
#include "foundation/runtime_host.h"
#include "foundation/window_helpers.h"
#include "ide/dialogs/dialog_prompts.h"
#include "ide/dialogs/level_edit.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_text.h"

namespace {

// OnInitDialog leaves the field of this name out of the list, so its choices cannot be changed
// here. It keeps its row in m_matrix, and OnOK writes back the rights the constructor loaded for
// it.
constexpr char kLockField[] = "_KORALLOCK";
// The order read, update, extend, delete is shared with the levels array in OnInitDialog and the
// indexes 0 to 3 in OnOK. Changing it here alone would store one level under another right.
constexpr int kLevelIds[] = {CTableSecurityDialog::kRead, CTableSecurityDialog::kUpdate,
                             CTableSecurityDialog::kExtend, CTableSecurityDialog::kDelete};
constexpr FieldPrompt kRightsPrompts[] = {{CTableSecurityDialog::kRead, 33489},
                                    {CTableSecurityDialog::kUpdate, 33490},
                                    {CTableSecurityDialog::kExtend, 33491},
                                    {CTableSecurityDialog::kDelete, 33492},
                                    {CTableSecurityDialog::kGroup, 33496}};
// Indexed by the choice 0 to 2, so the order follows the three buttons of a level.
constexpr UINT kChoicePrompts[] = {33493, 33494, 33495};

// The buttons have consecutive ids, three per level: level 2, choice 1 gives 207 + 6 + 1 = 214.
// DialogProc undoes this by division and remainder.
int ChoiceId(int level, int choice) { return CTableSecurityDialog::kFirstChoice + 3 * level + choice; }

}  // namespace

CTableSecurityDialog::CTableSecurityDialog(CDbSystem &system, const std::string &table,
                                           const std::vector<std::string> &groups)
    : m_system(system), m_table(table), m_rights(system.GetHandle(), table.c_str()) {
  // Users can share a group, so repeats are dropped and the first appearance sets the order.
  for (const std::string &group : groups)
    if (std::find(m_groups.begin(), m_groups.end(), group) == m_groups.end()) m_groups.push_back(group);
  // The reset comes before the matrix is filled, so an unprotected table starts from the reset
  // rights.
  if (!m_rights.IsProtected()) m_rights.ResetRights();
  ReadKoralHeaderFields(table, m_fields);
  // Fields beyond the number the rights can hold get no matrix row, so they are neither listed nor
  // written.
  const int fields = std::min<int>(static_cast<int>(m_fields.size()), CKoralTableRights::kFieldsPerLevel);
  m_matrix.resize(static_cast<size_t>(fields));
  // The user edits this copy. Since m_rights is not changed before OnOK, Cancel simply drops the
  // choices.
  for (int field = 0; field < fields; ++field)
    for (int level = 0; level < CKoralTableRights::kLevels; ++level)
      m_matrix[static_cast<size_t>(field)][static_cast<size_t>(level)] = m_rights.GetFieldRight(field, level);
}

INT_PTR CTableSecurityDialog::DoModal(HWND owner) {
  // Without any field row there is nothing to choose for, and the dialog is not opened.
  if (m_matrix.empty()) return -1;
  const INT_PTR result = RunDialogWithObject(this, kTemplate, owner, &DialogProc);
  ClearPromptText();
  return result;
}

INT_PTR CALLBACK CTableSecurityDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *self = DialogObjectOf<CTableSecurityDialog>(dialog, message, lParam);
  if (message == WM_INITDIALOG) {
    self->OnInitDialog(dialog);
    return TRUE;
  }
  if (message == kRefocusMessage) {
    RefocusLevel(dialog, static_cast<int>(wParam));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (code == EN_SETFOCUS || code == CBN_SETFOCUS) {
    ShowFieldPrompt(kRightsPrompts, id);
    return TRUE;
  }
  if (code == EN_KILLFOCUS) {
    // Only the four level edits are checked when the focus leaves them.
    if (std::find(std::begin(kLevelIds), std::end(kLevelIds), id) != std::end(kLevelIds)) CheckLevelOnLeave(dialog, id);
    return TRUE;
  }
  // A combo box's selection change has the same code as a list box's, so the id test keeps the
  // group combo from redrawing the buttons.
  if (id == kFields && code == LBN_SELCHANGE) {
    self->ShowRow(dialog);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  if (id == IDOK) {
    self->OnOK(dialog);
  } else if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
  } else if (id >= kFirstChoice && id < kFirstChoice + kChoices * CKoralTableRights::kLevels) {
    const int field = self->SelectedField(dialog);
    const int choice = (id - kFirstChoice) % kChoices;
    ShowPromptText(kChoicePrompts[choice]);
    // The click is stored at once, so moving to another field loses nothing. With no field
    // selected there is no row to store it in.
    if (field >= 0) self->m_matrix[static_cast<size_t>(field)][static_cast<size_t>((id - kFirstChoice) / kChoices)] = choice;
  }
  return TRUE;
}

void CTableSecurityDialog::OnInitDialog(HWND dialog) {
  const EngineTableRights &record = m_rights.GetDescriptor();
  const uint16_t levels[] = {record.readLevel, record.updateLevel, record.extendLevel, record.deleteLevel};
  for (size_t i = 0; i < std::size(kLevelIds); ++i) SetLevelText(dialog, kLevelIds[i], levels[i]);
  // The template's own caption is kept and the table's file name put in front of it.
  char caption[128] = {};
  GetWindowTextA(dialog, caption, sizeof caption);
  SetWindowTextA(dialog, (std::string(GetFileNamePart(m_table.c_str())) + " - " + caption).c_str());
  // A protected table keeps the group it was protected for; it is shown even
  // when no user of that group is left.
  const std::string owner = record.group;
  if (!owner.empty() && std::find(m_groups.begin(), m_groups.end(), owner) == m_groups.end()) m_groups.push_back(owner);
  HWND groups = GetDlgItem(dialog, kGroup);
  for (const std::string &group : m_groups) SendMessageA(groups, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(group.c_str()));
  const auto found = std::find(m_groups.begin(), m_groups.end(), owner);
  // The index into m_groups serves as the combo index, which holds only while the combo keeps the
  // order of insertion. An owner is always found, because a missing one was appended above;
  // without an owner the first group is selected.
  SendMessageA(groups, CB_SETCURSEL, owner.empty() ? 0 : static_cast<WPARAM>(found - m_groups.begin()), 0);
  // The group of a protected table cannot be changed here, but OnOK still reads its text from the
  // disabled combo.
  if (m_rights.IsProtected()) EnableWindow(groups, FALSE);
  HWND list = GetDlgItem(dialog, kFields);
  for (size_t i = 0; i < m_matrix.size(); ++i) {
    if (m_fields[i].name == kLockField) continue;
    const LRESULT item = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_fields[i].name.c_str()));
    // The item carries its matrix index because list positions shift once the lock field is
    // skipped: with that field at index 0, list item 0 stands for field 1.
    SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(i));
  }
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  // Setting the selection by message sends no LBN_SELCHANGE, so the buttons are filled explicitly.
  ShowRow(dialog);
  CenterWindowOnFrame(dialog);
}

int CTableSecurityDialog::SelectedField(HWND dialog) const {
  HWND list = GetDlgItem(dialog, kFields);
  const LRESULT item = SendMessageA(list, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL gives a negative value when nothing is selected. Callers must test for -1 before
  // they index m_matrix.
  return item < 0 ? -1 : static_cast<int>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(item), 0));
}

void CTableSecurityDialog::ShowRow(HWND dialog) {
  const int field = SelectedField(dialog);
  for (int level = 0; level < CKoralTableRights::kLevels; ++level) {
    // With no field selected, each level shows full access.
    const int choice = field < 0 ? kFieldRightFull : m_matrix[static_cast<size_t>(field)][static_cast<size_t>(level)];
    // The stored choice is also the button's offset within its level, so the KoralFieldRight
    // values have to match the button order.
    CheckRadioButton(dialog, ChoiceId(level, 0), ChoiceId(level, kChoices - 1), ChoiceId(level, choice));
  }
}

void CTableSecurityDialog::OnOK(HWND dialog) {
  // The four levels are read before m_rights is touched. The first one refused takes the focus and
  // leaves the dialog open with nothing changed.
  int levels[std::size(kLevelIds)] = {};
  for (size_t i = 0; i < std::size(kLevelIds); ++i) {
    if (!ReadLevel(dialog, kLevelIds[i], levels[i], true)) {
      SetFocus(GetDlgItem(dialog, kLevelIds[i]));
      return;
    }
  }
  char group[32] = {};
  GetDlgItemTextA(dialog, kGroup, group, sizeof group);
  m_rights.SetGroupName(group);
  m_rights.SetReadLevel(static_cast<uint16_t>(levels[0]));
  m_rights.SetUpdateLevel(static_cast<uint16_t>(levels[1]));
  m_rights.SetExtendLevel(static_cast<uint16_t>(levels[2]));
  m_rights.SetDeleteLevel(static_cast<uint16_t>(levels[3]));
  // Every row is passed on, not just the selected field, so choices made on earlier fields are
  // included.
  for (size_t field = 0; field < m_matrix.size(); ++field)
    for (int level = 0; level < CKoralTableRights::kLevels; ++level)
      m_rights.SetFieldRight(static_cast<int>(field), level, m_matrix[field][static_cast<size_t>(level)]);
  // The engine refuses (a table open elsewhere, a group without a key): the
  // error is shown and the table stays as it was; the user may cancel.
  if (m_rights.WriteRights(m_table.c_str(), m_system.GetHandle()) != 0) return;
  // Reached only after a successful write, so the navigator is not refreshed for a refused one.
  RuntimeHost().RefreshNavigator();
  EndDialog(dialog, IDOK);
}
