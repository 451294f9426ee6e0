// The PROTECT dialog and its entry. The administrator's access (the open
// handle of the security database) serves every step: users are listed and
// changed with it, and table rights are read and written by the table's
// path, so no user's password is needed and the session's logon stays the
// one in force before PROTECT.
#include "ide/dialogs/protect_dialog.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "data/access/koral_table_rights.h"
#include "foundation/file_name_resolution.h"
#include "foundation/frame_window_handles.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/window_helpers.h"
#include "ide/dialogs/current_database.h"
#include "ide/dialogs/dialog_prompts.h"
#include "ide/dialogs/protect_logon_dialog.h"
#include "ide/dialogs/table_security_dialog.h"
#include "ide/dialogs/user_dialog.h"
#include "objects/sys_arguments.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/tab_control.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"

namespace {

// Administers the users of a security database, the rights on its tables and the logon-required
// setting. RunProtectDialog creates one CDbSystem, has the logon dialog open it, and passes the
// same object by reference to the main dialog and on to the user and table-rights dialogs. The
// user list and m_users describe the same records: each list item carries a raw pointer to a
// record the vector owns, so both must change together. The groups found in those records are what
// the table-rights dialog offers.
constexpr UINT kTabTexts[] = {33485, 33486, 33516};
// Indexed by page number, as are the tab texts above, so both arrays must keep the order of the
// Page enum.
constexpr DWORD kHelpIds[] = {1492, 1491, 1490};
constexpr UINT kNotKoral = 33499;
constexpr UINT kDeleteCaption = 33503;
constexpr UINT kDeleteQuestion = 33504;
constexpr UINT kNoUsers = 33523;
constexpr UINT kReadOnly = 33524;
constexpr UINT kCurrentDatabaseTables = 33525;
constexpr int kTemporaryFile = 108;
constexpr int kDesignModeUnavailable = 197;
constexpr int kProtectTextLength = 255;
constexpr char kKoralExtension[] = ".dbf";

std::string ListText(HWND list, int item) {
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(item), 0);
  if (length < 0) return "";
  // One byte more than the length, because LB_GETTEXT also writes a terminating null. For
  // "staff.dbf" the buffer is 10 bytes and is cut back to 9 below.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}


}  // namespace

// The common part holds a tab control, a common control.
CProtectDialog::CProtectDialog(CDbSystem &system, CWnd *parent)
    : CPagedDialog(kFirstPage, kLastPage, static_cast<int>(kCommonPart), parent), m_system(system) {
  // Has to precede DoModal: creating the dialog fails if the tab control's class is not
  // registered.
  InitCommonControls();
}

HWND CProtectDialog::Item(int id) const { return ::GetDlgItem(m_hWnd, id); }

BOOL CProtectDialog::OnInitDialog() {
  CPagedDialog::OnInitDialog();
  const bool directories = DefaultDatabaseIsCurrent();
  showDirectories = directories;
  databasesEnabled = showDatabases = !directories;
  SubclassControls(*this);
  HWND tabs = Item(kTabs);
  for (size_t i = 0; i < std::size(kTabTexts); ++i) {
    // A modifiable local string, since pszText is not const. It must live until the insert message
    // has returned.
    std::string text = LoadResourceText(kTabTexts[i], kProtectTextLength);
    TCITEMA tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = text.data();
    ::SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&tab));
  }
  // The group column starts where its header does: one tab stop there, in
  // dialog units across the list.
  RECT list{}, header{}, unit{0, 0, 4, 8};
  ::GetWindowRect(Item(kUsers), &list);
  ::GetWindowRect(Item(kGroupHeader), &header);
  MapDialogRect(&unit);
  // Converts pixels to dialog units, with unit.right holding the width of 4 units in pixels. If
  // that is 8 and the header starts 120 pixels right of the list, the stop is 120 * 4 / 8 = 60. A
  // zero width would divide by zero, hence the test.
  const int stop = unit.right > 0 ? (header.left - list.left) * 4 / unit.right : 0;
  ::SendMessageA(Item(kUsers), LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  // Both lists are filled before ShowPage below, which reads their counts to enable buttons and
  // has the last word on the default button.
  FillUsers();
  FillTables();
  ::CheckRadioButton(m_hWnd, kLogonRequired, kNoLogon, m_system.GetLogonRequired() ? kLogonRequired : kNoLogon);
  ::SendMessageA(tabs, TCM_SETCURSEL, kUsersPage, 0);
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so the first page has to be shown explicitly.
  ShowPage(kUsersPage);
  CenterWindowOnFrame(m_hWnd);
  return FALSE;  // the page gave its first control the focus
}

void CProtectDialog::OnCancel() {
  // Closing takes back only the look-in location. Changes to users, rights and the logon setting
  // stand.
  RestoreOriginalLocation();
  ClearPromptText();
  CPagedDialog::OnCancel();
}

// The clamp keeps the index inside the array even if currentPage holds no valid page, such as -1.
DWORD CProtectDialog::GetHelpId() { return kHelpIds[std::clamp(currentPage, 0, 2)]; }

bool CProtectDialog::ShowPage(int page) {
  if (!CPagedDialog::ShowPage(page)) return false;
  // Reset first, so that Enter does not press the Rights button of a page that is no longer shown.
  SetDefID(IDCANCEL);
  if (page == kUsersPage) {
    const bool any = ::SendMessageA(Item(kUsers), LB_GETCOUNT, 0, 0) > 0;
    ::EnableWindow(Item(kModifyUser), any);
    ::EnableWindow(Item(kDeleteUser), any);
  } else if (page == kTablesPage) {
    const bool any = ::SendMessageA(Item(kTables), LB_GETCOUNT, 0, 0) > 0;
    ::EnableWindow(Item(kRights), any);
    if (any) SetDefID(kRights);
    // Outside the default database there is no directory to pick, so the look-in controls are
    // hidden or disabled each time the page is shown.
    if (!DefaultDatabaseIsCurrent()) {
      ::ShowWindow(Item(kBrowse), SW_HIDE);
      ::SetWindowTextA(Item(kLookInLabel), LoadResourceText(kCurrentDatabaseTables, kProtectTextLength).c_str());
      ::EnableWindow(Item(kLookInLabel), FALSE);
      ::EnableWindow(Item(kLookIn), FALSE);
    }
  }
  return true;
}

BOOL CProtectDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) {
  const auto *header = reinterpret_cast<const NMHDR *>(lParam);
  if (header && header->idFrom == kTabs && header->code == TCN_SELCHANGE) {
    // TCN_SELCHANGE comes after the selection has moved, so TCM_GETCURSEL already gives the new
    // tab, and tab indexes equal page numbers.
    ShowPage(static_cast<int>(::SendMessageA(Item(kTabs), TCM_GETCURSEL, 0, 0)));
    return TRUE;
  }
  return CPagedDialog::OnNotify(wParam, lParam, result);
}

BOOL CProtectDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    switch (id) {
      case kNewUser: NewUser(); return TRUE;
      case kModifyUser: ModifyUser(); return TRUE;
      case kDeleteUser: DeleteUser(); return TRUE;
      case kRights: OpenTableRights(); return TRUE;
      // Written at the click. OnInitDialog marks the button with CheckRadioButton, which sends no
      // click, so merely opening the dialog does not write the setting.
      case kLogonRequired: m_system.SetLogonRequired(1); return TRUE;
      case kNoLogon: m_system.SetLogonRequired(0); return TRUE;
      case kBrowse:
        if (BrowseDirectory(*this)) FillTables();
        return TRUE;
      default: break;
    }
  }
  if (id == kUsers && code == LBN_DBLCLK) {
    ModifyUser();
    return TRUE;
  }
  if (id == kTables && code == LBN_DBLCLK) {
    OpenTableRights();
    return TRUE;
  }
  if (id == static_cast<int>(kLookIn) && code == CBN_SELCHANGE) {
    if (ApplySelection()) FillTables();
    return TRUE;
  }
  return CPagedDialog::OnCommand(wParam, lParam);
}

void CProtectDialog::FillUsers() {
  HWND list = Item(kUsers);
  ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // Freed only after the list has been emptied, because its items point to these records.
  m_users.clear();
  // The loop always reads into a fresh record. A found one moves into m_users, and the last,
  // unfilled one is freed at the end.
  auto user = std::make_unique<DbSystemUser>();
  for (int32_t found = m_system.FirstUser(*user); found; found = m_system.NextUser(*user)) {
    const std::string text = std::string(user->user) + "\t" + user->group;
    // The list answers the index it gave the item, and the record is attached there. The pointer
    // stays valid when m_users grows, since only the unique_ptr moves, not the record.
    const LRESULT item = ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(user.get()));
    m_users.push_back(std::move(user));
    user = std::make_unique<DbSystemUser>();
  }
  ::SendMessageA(list, LB_SETCURSEL, 0, 0);
}

// Koral tables only: the rights belong to the Koral driver's tables.
void CProtectDialog::FillTables() {
  HWND list = Item(kTables);
  ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string &name : CurrentTablesWithExtension(kKoralExtension))
    ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  ::SendMessageA(list, LB_SETCURSEL, 0, 0);
  const bool any = ::SendMessageA(list, LB_GETCOUNT, 0, 0) > 0;
  ::EnableWindow(Item(kRights), any);
  // With no table listed, Enter closes the dialog instead of pressing a disabled button.
  SetDefID(any ? kRights : IDCANCEL);
}

int CProtectDialog::SelectedUser() const {
  return static_cast<int>(::SendMessageA(Item(kUsers), LB_GETCURSEL, 0, 0));
}

void CProtectDialog::NewUser() {
  auto user = std::make_unique<DbSystemUser>();
  CUserDialog dialog(m_system, CUserDialog::kNew, *user);
  // The record joins the list and m_users only after OK. On cancel the unique_ptr frees it and
  // nothing else has changed.
  if (dialog.DoModal(m_hWnd) != IDOK) return;
  HWND list = Item(kUsers);
  const std::string text = std::string(user->user) + "\t" + user->group;
  const LRESULT item = ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  ::SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(user.get()));
  ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
  m_users.push_back(std::move(user));
  ::EnableWindow(Item(kModifyUser), TRUE);
  ::EnableWindow(Item(kDeleteUser), TRUE);
}

void CProtectDialog::ModifyUser() {
  const int item = SelectedUser();
  if (item < 0) return;
  auto *user = reinterpret_cast<DbSystemUser *>(::SendMessageA(Item(kUsers), LB_GETITEMDATA, item, 0));
  // The dialog gets the record that m_users owns, not a copy, so the item data stays valid
  // afterwards.
  CUserDialog dialog(m_system, CUserDialog::kModify, *user);
  dialog.DoModal(m_hWnd);
}

void CProtectDialog::DeleteUser() {
  const int item = SelectedUser();
  if (item < 0) return;
  // Only answer 2 goes on to the deletion; every other answer leaves the user in place.
  if (AskYesNoCancel(LoadResourceText(kDeleteCaption, kProtectTextLength), LoadResourceText(kDeleteQuestion, kProtectTextLength),
                     nullptr, false, m_hWnd) != 2)
    return;
  HWND list = Item(kUsers);
  auto *user = reinterpret_cast<DbSystemUser *>(::SendMessageA(list, LB_GETITEMDATA, item, 0));
  // The database comes first: if it refuses, the list and the record stay as they were.
  if (!m_system.DeleteUser(*user)) return;
  ::SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(item), 0);
  // Erasing frees the record, so its list item has to be gone by now. The lambda compares
  // addresses only.
  m_users.erase(std::find_if(m_users.begin(), m_users.end(), [user](const auto &held) { return held.get() == user; }));
  const int count = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
  // The selection stays at the same position or moves to the new last item: deleting index 1 of 2
  // gives min(1, 0) = 0. When no user is left, the buttons are disabled and the focus moves to
  // New, because Delete can no longer hold it.
  if (count > 0) {
    ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(std::min(item, count - 1)), 0);
    return;
  }
  ::EnableWindow(Item(kModifyUser), FALSE);
  ::EnableWindow(Item(kDeleteUser), FALSE);
  ::SetFocus(Item(kNewUser));
}

void CProtectDialog::OpenTableRights() {
  // Rights are given to groups, and groups are known only through users, so without a user there
  // is nothing to offer.
  if (m_users.empty()) {
    ShowTextBox(kNoUsers, m_hWnd);
    return;
  }
  HWND list = Item(kTables);
  const int item = static_cast<int>(::SendMessageA(list, LB_GETCURSEL, 0, 0));
  if (item < 0) return;
  const std::string name = ListText(list, item);
  // The engine reads and writes the rights by the table's full file name.
  const std::string path = TableFullName(name);
  if (IsDeviceOrManagedFileName(path.c_str())) {
    ShowErrorMessage(kTemporaryFile, name.c_str(), m_hWnd);
    return;
  }
  std::vector<KoralHeaderField> fields;
  // The fields serve only as a test that the file has a readable Koral header; they are not passed
  // on.
  if (!ReadKoralHeaderFields(path, fields)) {
    ShowTextBox(kNotKoral, m_hWnd);
    return;
  }
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a failed query would look
  // like a read-only file.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    ShowTextBox(kReadOnly, m_hWnd);
    return;
  }
  std::vector<std::string> groups;
  // One entry per user, so groups may repeat: two users in SALES and one in STAFF give three
  // entries.
  for (const auto &user : m_users) groups.push_back(user->group);
  CTableSecurityDialog dialog(m_system, path, groups);
  dialog.DoModal(m_hWnd);
}

void RunProtectDialog() {
  // Checked before anything is created, so the error leaves no object or file behind.
  if (IsNonInteractiveMode()) RaiseSysError(kDesignModeUnavailable, "");
  CWnd *control = GetFocusedFormControl();
  HWND owner = control ? control->GetSafeHwnd() : GetFrameWindow();
  struct Releaser {
    void operator()(CDbSystem *system) const { system->Release(); }
  };
  // Releases the reference on every way out, including a cancelled logon. Declared before both
  // dialogs, it outlives the references they hold to it.
  const std::unique_ptr<CDbSystem, Releaser> system(NewDbSystem());
  CLogonToProtectDialog logon(*system, CLogonToProtectDialog::kLogon);
  if (logon.DoModal(owner) != IDOK) return;
  CProtectDialog dialog(*system, control ? control : CWnd::FromHandle(owner));
  dialog.DoModal();
}
