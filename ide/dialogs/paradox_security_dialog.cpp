// The Paradox table-security dialog and the password dialog. Passwords go
// from the edits to the engine through wiped buffers and are compared as
// typed (a password keeps its case).
#include "ide/dialogs/paradox_security_dialog.h"

#include <string.h>

#include "controls/dialog_object.h"
#include "controls/runtime_error_guard.h"
#include "data/access/object_array.h"
#include "data/engine/database_name_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/login_sources.h"
#include "data/engine/work_area_context.h"
#include "foundation/file_name.h"
#include "foundation/file_name_resolution.h"
#include "foundation/interface_ids.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/window_helpers.h"
#include "ide/dialogs/current_database.h"
#include "ide/dialogs/dialog_prompts.h"
#include "ide/dialogs/secret_text.h"
#include "objects/application_object.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_text.h"

namespace {

// Lists the Paradox tables of the current location and lets the user set, change or remove the
// password of the selected one. RunParadoxSecurityDialog finds the database object and hands it to
// the table dialog. From there a button click or a double-click leads to ChangeSelectedTable,
// which checks access and asks for passwords until the table opens. Only then does the second
// dialog run. It gets the TablePasswordCheck filled by that check, whose protectedTable decides
// whether Remove is offered and which button Enter presses.
constexpr UINT kPasswordsDiffer = 33581;
constexpr FieldPrompt kPasswordPrompts[] = {{CSetPdoxPasswordDialog::kPassword, 33582},
                                    {CSetPdoxPasswordDialog::kRetyped, 33583}};
constexpr UINT kDatabaseTablesLabel = 33525;
constexpr int kDeviceOrTemporaryName = 231;
constexpr int kLabelLength = 255;
constexpr char kParadoxExtension[] = ".db";

}  // namespace

INT_PTR CSetPdoxPasswordDialog::DoModal(HWND owner) {
  const INT_PTR result = RunDialogWithObject(this, kTemplate, owner, &DialogProc);
  // The prompts shown as the edits take the focus would otherwise outlive the dialog.
  ClearPromptText();
  return result;
}

INT_PTR CALLBACK CSetPdoxPasswordDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *self = DialogObjectOf<CSetPdoxPasswordDialog>(dialog, message, lParam);
  if (message == WM_INITDIALOG) {
    self->OnInitDialog(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  switch (HIWORD(wParam)) {
    case EN_SETFOCUS: ShowFieldPrompt(kPasswordPrompts, id); return TRUE;
    case EN_CHANGE:
      if (id == kPassword) self->OnPasswordChange(dialog);
      return TRUE;
    // Enter and Escape also arrive here, as IDOK and IDCANCEL with code 0, which is BN_CLICKED.
    // Remove goes straight to Change with an empty password, so nothing is compared.
    case BN_CLICKED:
      if (id == IDOK) self->OnOK(dialog);
      else if (id == kRemove) self->Change(dialog, "");
      else if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
      return TRUE;
    default: return FALSE;
  }
}

void CSetPdoxPasswordDialog::OnInitDialog(HWND dialog) {
  std::string name = GetFileNamePart(m_table.c_str());
  // The inner cast matters where char is signed: byte 0xE9 would reach toupper as -23, which is
  // outside its defined range.
  for (char &c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  char caption[128] = {};
  GetWindowTextA(dialog, caption, sizeof caption);
  SetWindowTextA(dialog, (name + " - " + caption).c_str());
  for (int id : {kPassword, kRetyped}) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kPasswordLength, 0);
  EnableWindow(GetDlgItem(dialog, kRemove), m_state.protectedTable != 0);
  // Called by hand because no EN_CHANGE has come yet: it disables OK and picks the first default
  // button.
  OnPasswordChange(dialog);
  CenterWindowOnFrame(dialog);
}

void CSetPdoxPasswordDialog::OnPasswordChange(HWND dialog) {
  const bool typed = GetWindowTextLengthA(GetDlgItem(dialog, kPassword)) > 0;
  EnableWindow(GetDlgItem(dialog, IDOK), typed);
  // The default is chosen to be a button that can be pressed: OK is enabled only with text typed,
  // and Remove only for a protected table. With an empty edit on an unprotected table, Enter
  // therefore cancels.
  SendMessageA(dialog, DM_SETDEFID, typed ? IDOK : m_state.protectedTable ? kRemove : IDCANCEL, 0);
}

void CSetPdoxPasswordDialog::OnOK(HWND dialog) {
  const SecretText password(dialog, kPassword), retyped(dialog, kRetyped);
  // The comparison is exact, so "Orders" and "orders" differ. After a mismatch the edits keep
  // their text and the user can correct either one.
  if (strcmp(password.c_str(), retyped.c_str()) != 0) {
    ShowTextBox(kPasswordsDiffer, dialog);
    return;
  }
  // Change takes a std::string, so a plain copy is needed for the call. It is wiped afterwards
  // with explicit_bzero, which the compiler may not drop as a dead store. The wipe also runs after
  // a success, since EndDialog only marks the dialog for closing and returns.
  std::string text = password.c_str();
  Change(dialog, text);
  explicit_bzero(text.data(), text.size());
}

// The engine's refusal is shown and the dialog stays open.
void CSetPdoxPasswordDialog::Change(HWND dialog, const std::string &password) {
  // Stays false when the call answers false and also when an error cuts the lambda short, so one
  // test covers both.
  bool changed = false;
  RunShowingRuntimeError([&] { changed = m_security.SetTablePassword(m_table, password); }, dialog);
  if (!changed) return;
  RuntimeHost().RefreshNavigator();
  EndDialog(dialog, IDOK);
}

// The common part holds a tab control, a common control.
CParadoxSecurityDialog::CParadoxSecurityDialog(ISupports *database, CWnd *parent)
    : CPagedDialog(kPage, kPage, static_cast<int>(kCommonPart), parent), m_database(database) {
  // The tab control's class must be registered before DoModal creates the dialog, because a
  // template that names an unknown window class cannot be created.
  InitCommonControls();
}

BOOL CParadoxSecurityDialog::OnInitDialog() {
  CPagedDialog::OnInitDialog();
  ::ShowWindow(::GetDlgItem(m_hWnd, kTabs), SW_HIDE);
  ::EnableWindow(::GetDlgItem(m_hWnd, kTabs), FALSE);
  // Exactly one look-in mode is switched on: directories for the default database, databases for
  // any other.
  const bool directories = DefaultDatabaseIsCurrent();
  showDirectories = directories;
  databasesEnabled = showDatabases = !directories;
  SubclassControls(*this);
  ShowPage(0);
  FillTables();
  if (!directories) {
    ::ShowWindow(::GetDlgItem(m_hWnd, kBrowse), SW_HIDE);
    ::SetWindowTextA(::GetDlgItem(m_hWnd, kLookInLabel), LoadResourceText(kDatabaseTablesLabel, kLabelLength).c_str());
    ::EnableWindow(::GetDlgItem(m_hWnd, kLookInLabel), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kLookIn), FALSE);
  }
  CenterWindowOnFrame(m_hWnd);
  // FALSE keeps the dialog manager from moving the focus itself.
  return FALSE;
}

void CParadoxSecurityDialog::OnCancel() {
  // Browsing moves the current location from which FillTables reads, so it is put back before the
  // dialog closes.
  RestoreOriginalLocation();
  ClearPromptText();
  CPagedDialog::OnCancel();
}

// Paradox tables only: the master password belongs to them.
void CParadoxSecurityDialog::FillTables() {
  HWND list = ::GetDlgItem(m_hWnd, kTables);
  ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string &name : CurrentTablesWithExtension(kParadoxExtension))
    ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  ::SendMessageA(list, LB_SETCURSEL, 0, 0);
  // With no table to choose, the password button is disabled and Enter closes the dialog.
  const bool any = ::SendMessageA(list, LB_GETCOUNT, 0, 0) > 0;
  ::EnableWindow(::GetDlgItem(m_hWnd, kPasswordButton), any);
  SetDefID(any ? kPasswordButton : IDCANCEL);
}

BOOL CParadoxSecurityDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if ((id == kPasswordButton && code == BN_CLICKED) || (id == kTables && code == LBN_DBLCLK)) {
    ChangeSelectedTable();
    return TRUE;
  }
  if (id == static_cast<int>(kBrowse) && code == BN_CLICKED) {
    // The list is rebuilt only when the browse reports a new choice, so a cancelled one keeps the
    // selection.
    if (BrowseDirectory(*this)) FillTables();
    return TRUE;
  }
  if (id == static_cast<int>(kLookIn) && code == CBN_SELCHANGE) {
    if (ApplySelection()) FillTables();
    return TRUE;
  }
  return CPagedDialog::OnCommand(wParam, lParam);
}

// Whether the session's passwords open the table; a failure is shown.
bool CParadoxSecurityDialog::CheckTable(ISecurity &security, const std::string &name, TablePasswordCheck &state) {
  bool checked = false;
  // Failure has two forms. A raised error is shown by the wrapper and leaves ran false. A plain
  // false answer leaves a pending error, shown on the next line. Each failure is thus shown once.
  const bool ran = RunShowingRuntimeError([&] { checked = security.CheckTablePassword(name, state); }, m_hWnd);
  if (ran && !checked) ShowPendingError();
  return ran && checked;
}

void CParadoxSecurityDialog::ShowPendingError() {
  const PendingError error = PendingRuntimeError();
  // The pending error is copied first and cleared before the message, so a later check cannot
  // report it again.
  PendingRuntimeError() = {};
  ShowErrorMessage(error.number, error.text.c_str(), m_hWnd);
}

void CParadoxSecurityDialog::ChangeSelectedTable() {
  HWND list = ::GetDlgItem(m_hWnd, kTables);
  const LRESULT item = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
  auto *security = GetInterfaceAs<ISecurity>(m_database, IID_ISecurity);
  if (item < 0 || !security) return;
  // LB_GETTEXT takes no buffer size. The array has room for 260 characters and the terminating
  // null.
  char text[261] = {};
  ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
  const std::string name = text;
  if (IsDeviceOrManagedFileName(TableFullName(name).c_str())) {
    ShowErrorMessage(kDeviceOrTemporaryName, name.c_str(), m_hWnd);
    return;
  }
  // The session's passwords are asked for until one opens the table or the
  // user gives none. The engine's restructure holds the table exclusively
  // while the password changes.
  TablePasswordCheck state;
  bool tried = CheckTable(*security, name, state);
  // An unprotected table skips the loop. For a protected one, a password that is accepted but does
  // not open this table leaves accessGranted unset, so the prompt returns.
  while (tried && state.protectedTable && !state.accessGranted) {
    char password[kParadoxPasswordSize];
    const bool entered = PromptParadoxPassword(password, name.c_str()) && AddPasswordWithCharset(password) == 0;
    // Wiped before the break, so the cancelled and the refused password are covered as well as the
    // accepted one.
    explicit_bzero(password, sizeof password);
    if (!entered) break;
    tried = CheckTable(*security, name, state);
  }
  // Stops after a failed check, whose error has been shown, and after the user gave up the prompt.
  if (!tried || !state.opened || !state.accessGranted) return;
  CSetPdoxPasswordDialog dialog(*security, name, state);
  dialog.DoModal(m_hWnd);
}

void RunParadoxSecurityDialog(HWND owner) {
  IApplicationDatabases *databases = ApplicationDatabases();
  ISupports *listObject = databases ? databases->DatabaseList(nullptr, 0) : nullptr;
  auto *list = listObject ? GetInterfaceAs<IObjectArray>(listObject, IID_IObjectArray) : nullptr;
  ISupports *database = list ? list->CurrentDatabase(nullptr, 0) : nullptr;
  // Any missing link in the chain above leaves database null, and the context's default database
  // is used instead.
  if (!database) database = CurrentContext().defaultDatabase;
  CParadoxSecurityDialog dialog(database, CWnd::FromHandle(owner));
  dialog.DoModal();
}
