// The program's file dialog over the window layer's explorer-style dialog:
// the object is the hook child dialog (from template 2050 or 2051, or none),
// and reaches the system dialog's controls through its parent. In database
// mode a subclass of the system dialog takes OK, so that a typed table name
// is checked in the alias's database instead of the file system.
#include "shell/orvik_file_dialog.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "data/access/database_object.h"
#include "platform/engine/include/corda/codes.h"
#include "data/engine/engine_charset.h"
#include "data/engine/field_name_calls.h"
#include "data/engine/table_names.h"
#include "foundation/database_layer_services.h"
#include "foundation/error_presenter.h"
#include "foundation/file_types.h"
#include "foundation/interface_ids.h"
#include "foundation/message_format.h"
#include "foundation/prompts.h"
#include "foundation/resource_library.h"
#include "foundation/res_string.h"
#include "foundation/runtime_settings.h"
#include "foundation/window_helpers.h"
#include "platform/win32/comctl/image_list.h"
#include "platform/win32/comctl/list_view.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/comdlg/file_title.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/nls/compare_string.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_box.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"
#include "shell/file_dialog.h"
#include "shell/file_dialog_filter.h"

namespace {

// Runs the open and save dialog in two modes: files, checked in OnFileNameOK, and the tables of an
// alias, checked in AcceptTable. OnInitDialog applies the filter first, then RefreshLookIn picks
// the mode from the look-in selection. The type box has no selection in database mode, so code
// that needs the filter there reads m_filterMemory. Both modes share one name box, which holds a
// pattern, a file name or a table name, and several steps overwrite it, so the order of calls
// matters. An accepted table goes to m_result, an accepted path back to m_ofn.
constexpr UINT kFileDialogFontMessage = 4025;
constexpr int kLookInList = 2025;
constexpr int kLookInLabel = 1037;
constexpr int kDatabaseKind = 214;
constexpr int kActionGroup = 213;
constexpr int kTableList = 216;
constexpr int kFileNameLimit = 259;
constexpr int kCaptionLimit = 79;
constexpr DWORD kOpenDialogHelpTopic = 575;
constexpr DWORD kSaveDialogHelpTopic = 581;
constexpr UINT kMissingFileText = 32164;
constexpr UINT kReplaceQuestion = 32184;
constexpr UINT kOtherReplaceQuestion = 32185;
constexpr UINT kTableCannotOpenText = 31650;
// Table type numbers as ProbeTable gets them, one above the file types of the same tables: file
// type 0 (.dbf) is number 1, file type 1 (.db) is number 2. TableTypeInDatabaseMode translates
// between the two.
constexpr int kKoralTypeNumber = 1;
constexpr int kParadoxTypeNumber = 2;
constexpr int kAllFilesType = 42;
constexpr int kTablePicture = 611;
constexpr int kTablePictureWidth = 14, kTablePictureHeight = 12;
constexpr COLORREF kSeeThroughPurple = 0x800080;

bool HoldsWildcard(const std::string &text) { return text.find_first_of("*?") != std::string::npos; }

// '*' and '?' against a name, both in upper case.
bool MatchesTablePattern(const char *pattern, const char *name) {
  // The pattern must cover the whole name: "CUST" does not match "CUSTOMER", "CUST*" does.
  if (!*pattern) return !*name;
  // A '*' first tries to stand for nothing, then swallows one character and tries again. "C*T"
  // against "CAT": "T" fails on "AT", the star takes the "A", and "T" meets "T". The test of *name
  // keeps name + 1 from running past the terminator.
  if (*pattern == '*') return MatchesTablePattern(pattern + 1, name) || (*name && MatchesTablePattern(pattern, name + 1));
  if (!*name) return false;
  // A '?' takes exactly one character, whatever it is. The casts matter because toupper is
  // undefined for a negative char, which an accented letter can be.
  if (*pattern != '?' && std::toupper(static_cast<unsigned char>(*pattern)) !=
                             std::toupper(static_cast<unsigned char>(*name)))
    return false;
  return MatchesTablePattern(pattern + 1, name + 1);
}

// The filters under which tables can be chosen, and so the look-in list is enabled. kNoFileType is
// not among them.
bool IsTableFilterType(int type) { return type == 0 || type == 1 || type == kAllFilesType; }

}  // namespace

// The system dialog's own window, subclassed while the dialog offers
// databases: OK and the table list's notices in database mode.
class COrvikFileDialog::CSystemDialogHook : public CWnd {
 public:
  explicit CSystemDialogHook(COrvikFileDialog &owner) : m_owner(owner) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // OK is swallowed here whether or not the name passes, because the system dialog would look
    // for a file of that name. In file mode the message goes on to it and ends in OnFileNameOK.
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && m_owner.m_databaseMode) {
      if (m_owner.CheckTableName()) ::EndDialog(m_hWnd, IDOK);
      return 0;
    }
    // The table list is a child of the system dialog, so its notices arrive at this window and not
    // at the hook child.
    if (message == WM_NOTIFY && m_owner.m_databaseMode) {
      const auto *header = reinterpret_cast<const NMHDR *>(lParam);
      if (header && header->idFrom == kTableList) {
        if (header->code == LVN_ITEMCHANGED) {
          const auto *change = reinterpret_cast<const NMLISTVIEW *>(lParam);
          // Moving the selection sends one notice for the row that loses it and one for the row
          // that gains it; only the gain may copy a name into the name box.
          if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED)) m_owner.CopySelectedTable();
        } else if (header->code == NM_DBLCLK) {
          // The double-click's row was already copied to the name box when it was selected, so the
          // same check as for OK serves.
          if (m_owner.CheckTableName()) ::EndDialog(m_hWnd, IDOK);
        }
        return 0;
      }
    }
    return DefWindowProc(message, wParam, lParam);
  }

 private:
  COrvikFileDialog &m_owner;
};

// The request is copied, but result is kept by reference and must outlive the dialog. lookIn may
// be null, which leaves the dialog in file mode for good.
COrvikFileDialog::COrvikFileDialog(const FileDialogRequest &request, OpenTableRequest &result,
                                   const char *defaultExtension, DWORD flags, const char *filter, CWnd *parent,
                                   std::unique_ptr<IFileDialogLookIn> lookIn)
    : CFileDialog(request.open, defaultExtension, request.name.c_str(), flags, filter, parent),
      m_request(request),
      m_result(result),
      m_lookIn(std::move(lookIn)) {}

COrvikFileDialog::~COrvikFileDialog() {
  // The list is created with LVS_SHAREIMAGELISTS, so the control does not destroy the pictures and
  // this object has to.
  if (m_tablePictures) ImageList_Destroy(m_tablePictures);
}

INT_PTR COrvikFileDialog::DoModal() {
  const INT_PTR answer = CFileDialog::DoModal();
  // Any answer but IDOK, a dialog that failed to open included, takes back what ApplySelection did
  // to the look-in choice while the dialog was up.
  if (answer != IDOK && m_lookIn) m_lookIn->RestoreOnCancel();
  return answer;
}

DWORD COrvikFileDialog::GetHelpId() {
  // A help context of -1 means that the caller has no topic of its own.
  if (m_request.helpContext != -1) return static_cast<DWORD>(m_request.helpContext);
  return m_request.open ? kOpenDialogHelpTopic : kSaveDialogHelpTopic;
}

HWND COrvikFileDialog::SystemDialog() const { return ::GetParent(m_hWnd); }

HWND COrvikFileDialog::SystemItem(int id) const { return ::GetDlgItem(SystemDialog(), id); }

std::string COrvikFileDialog::NameBoxText() const {
  char text[kFileNameLimit + 2] = {0};
  ::GetDlgItemTextA(SystemDialog(), edt1, text, sizeof text);
  return text;
}

void COrvikFileDialog::SetNameBoxText(const std::string &text) { ::SetDlgItemTextA(SystemDialog(), edt1, text.c_str()); }

int COrvikFileDialog::SelectedFilter() const {
  return static_cast<int>(::SendMessageA(SystemItem(cmb1), CB_GETCURSEL, 0, 0));
}

std::string COrvikFileDialog::FilterDescription(int position) const {
  HWND types = SystemItem(cmb1);
  // With nothing selected in the type box the position is -1, and the empty answer then passes
  // through FilterPatternOf and FilterType as "no type". The check also keeps CB_ERR from being
  // used as a text length.
  if (position < 0 || position >= static_cast<int>(::SendMessageA(types, CB_GETCOUNT, 0, 0))) return {};
  // One character more than the text length, because CB_GETLBTEXT writes the terminator too; the
  // resize cuts it off again.
  std::string text(static_cast<size_t>(::SendMessageA(types, CB_GETLBTEXTLEN, position, 0)) + 1, '\0');
  ::SendMessageA(types, CB_GETLBTEXT, position, reinterpret_cast<LPARAM>(text.data()));
  text.resize(text.find('\0'));
  return text;
}

// The file type whose extension is the filter's pattern without its first
// character; 41 (no type) when none is.
int COrvikFileDialog::FilterType(int position) const {
  const std::string pattern = FilterPatternOf(FilterDescription(position));
  // The pattern "*.js" is looked up as ".js". One shorter than two characters leaves no extension
  // to look up.
  if (pattern.size() < 2) return kNoFileType;
  return GetFileTypeFromExtension(pattern.c_str() + 1);
}

BOOL COrvikFileDialog::OnInitDialog() {
  CFileDialog::OnInitDialog();
  ::SendMessageA(SystemItem(edt1), EM_LIMITTEXT, kFileNameLimit, 0);
  ::PostMessageA(m_hWnd, kFileDialogFontMessage, 0, 0);
  if (m_lookIn) {
    m_lookIn->Attach(::GetDlgItem(m_hWnd, kLookInList));
  } else {
    // Without a look-in list the database bits of the template fall away.
    for (int id : {kLookInList, kLookInLabel, kDatabaseKind})
      if (HWND item = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(item, SW_HIDE);
  }
  // Must come before the system dialog is subclassed and before a mode is chosen: it sends OK to
  // list the files, and the system dialog itself has to receive it.
  ApplyFilter(SelectedFilter());
  if (m_lookIn) {
    m_systemHook = std::make_unique<CSystemDialogHook>(*this);
    m_systemHook->SubclassWindow(SystemDialog());
    CreateTableList();
    // ApplyFilter has disabled the look-in list under any other filter, so a database selected in
    // it is not opened then.
    if (IsTableFilterType(FilterType(SelectedFilter())))
      RefreshLookIn();
    else
      EnterFileMode();
    // Taken once the first mode is set up, as the state that a cancelled dialog returns to.
    m_lookIn->RememberSelection();
  } else if (m_request.actionOut) {
    RefreshLookIn();
  }
  // Comes last because ApplyFilter and EnterFileMode both write the filter's pattern into the name
  // box. A name with wildcards leaves that pattern standing, and in database mode a file name
  // would be out of place.
  if (!m_databaseMode && !m_request.name.empty() && !HoldsWildcard(m_request.name)) SetNameBoxText(m_request.name);
  return TRUE;
}

LRESULT COrvikFileDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Posted by OnInitDialog, so it is handled from the message queue and not in the middle of the
  // set-up.
  if (message == kFileDialogFontMessage) {
    if (HWND label = ::GetDlgItem(m_hWnd, kLookInLabel))
      ::SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStandardDialogFont()), TRUE);
    return 0;
  }
  return CFileDialog::WindowProc(message, wParam, lParam);
}

BOOL COrvikFileDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kLookInList && m_lookIn) {
    const int code = HIWORD(wParam);
    // While the list is dropped down, moving through it changes nothing until an entry is chosen.
    // With the list closed, as when the arrow keys are used, each change counts at once.
    if (code == CBN_SELENDOK ||
        (code == CBN_SELCHANGE && !::SendDlgItemMessageA(m_hWnd, kLookInList, CB_GETDROPPEDSTATE, 0, 0))) {
      RefreshLookIn();
      return TRUE;
    }
  }
  return CFileDialog::OnCommand(wParam, lParam);
}

BOOL COrvikFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  const auto *header = reinterpret_cast<const NMHDR *>(lParam);
  if (header && header->code == CDN_HELP) {
    HelpForDialog(*this);
    *pResult = 0;
    return TRUE;
  }
  return CFileDialog::OnNotify(wParam, lParam, pResult);
}

// For "Scripts (*.js)" the name box gets "*.js", the OK makes the system dialog list those files
// instead of closing, and the default extension becomes "js". All files and unknown patterns get
// an empty default extension.
void COrvikFileDialog::ApplyFilter(int position) {
  const std::string pattern = FilterPatternOf(FilterDescription(position));
  SetNameBoxText(pattern);
  ::SendMessageA(SystemDialog(), WM_COMMAND, IDOK, 0);
  const int type = pattern.size() > 1 ? GetFileTypeFromExtension(pattern.c_str() + 1) : kNoFileType;
  const bool known = type != kNoFileType;
  const std::string extension = known && type != kAllFilesType ? std::string(GetFileTypeExtension(type) + 1) : "";
  SetDefExt(extension.c_str());
  if (m_request.actionOut || m_lookIn)
    if (HWND lookIn = ::GetDlgItem(m_hWnd, kLookInList)) ::EnableWindow(lookIn, IsTableFilterType(type));
  // An unknown type is passed on as -1, for which both buttons are blank and hidden.
  if (m_request.actionOut) ShowActionButtons(known ? type : -1);
}

void COrvikFileDialog::ShowActionButtons(int type) {
  const std::string first = type >= 0 && GetFileTypePrimaryActionText(type) ? GetFileTypePrimaryActionText(type) : "";
  const std::string second =
      type >= 0 && GetFileTypeSecondaryActionText(type) ? GetFileTypeSecondaryActionText(type) : "";
  // A button without text is disabled as well as hidden, so that it cannot be reached from the
  // keyboard. A template without the button is accepted.
  auto show = [this](int id, const std::string &text) {
    HWND button = ::GetDlgItem(m_hWnd, id);
    if (!button) return;
    ::SetWindowTextA(button, text.c_str());
    ::ShowWindow(button, text.empty() ? SW_HIDE : SW_SHOW);
    ::EnableWindow(button, !text.empty());
  };
  show(kFileDialogFirstAction, first);
  show(kFileDialogSecondAction, second);
  if (HWND group = ::GetDlgItem(m_hWnd, kActionGroup)) {
    const bool any = !first.empty() || !second.empty();
    ::ShowWindow(group, any ? SW_SHOW : SW_HIDE);
    ::EnableWindow(group, any);
  }
  // The first button starts selected when it is the only one, or when the type is a table. With
  // two texts, type 4 starts on the second and type 0 on the first. StoreAction later reads only
  // the second button's check mark.
  const bool firstSelected = (!first.empty() && second.empty()) || (!second.empty() && (type == 0 || type == 1));
  ::CheckDlgButton(m_hWnd, kFileDialogFirstAction, firstSelected ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, kFileDialogSecondAction, firstSelected ? BST_UNCHECKED : BST_CHECKED);
}

void COrvikFileDialog::OnTypeChange() {
  const int position = SelectedFilter();
  ApplyFilter(position);
  // An alias can stay selected while a filter such as "*.js" keeps the dialog in file mode.
  // Changing to a table filter then opens that alias; the name box already holds the new filter's
  // own pattern, so the whole table list is shown.
  if (m_lookIn && IsTableFilterType(FilterType(position)) && m_lookIn->SelectedDatabase()) RefreshLookIn();
}

void COrvikFileDialog::OnFolderChange() {
  if (m_lookIn && m_databaseMode && HoldsWildcard(NameBoxText())) RefreshLookIn();
}

void COrvikFileDialog::RefreshLookIn() {
  if (!m_lookIn) {
    EnterFileMode();
    return;
  }
  // The selection has to be applied before SelectedDatabase is asked, since that answer decides
  // the mode.
  m_lookIn->ApplySelection();
  if (!m_lookIn->SelectedDatabase()) {
    EnterFileMode();
    return;
  }
  // Read before the mode changes, because EnterDatabaseMode empties the name box.
  const std::string typed = NameBoxText();
  const int filter = m_databaseMode ? m_filterMemory : SelectedFilter();
  // A pattern the filter itself put there, such as "*.dbf", is meant for files and must not narrow
  // the tables. One that the user typed, such as "CUST*", does.
  const bool ownPattern = typed == FilterPatternOf(FilterDescription(filter));
  EnterDatabaseMode(HoldsWildcard(typed) && !ownPattern ? typed : "");
}

void COrvikFileDialog::CreateTableList() {
  HWND view = SystemItem(lst2);
  // The table list takes the exact place of the file list. GetWindowRect answers in screen
  // coordinates, and a child window is placed in its parent's, so both corners are mapped.
  RECT place{};
  ::GetWindowRect(view, &place);
  ::MapWindowPoints(nullptr, SystemDialog(), reinterpret_cast<POINT *>(&place), 2);
  m_tableList.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_HSCROLL | LVS_LIST | LVS_SINGLESEL |
                         LVS_ALIGNLEFT | LVS_SHAREIMAGELISTS,
                     place, CWnd::FromHandle(SystemDialog()), kTableList);
  // Every row shows the table picture; purple is see-through.
  m_tablePictures = ImageList_Create(kTablePictureWidth, kTablePictureHeight, ILC_MASK | ILC_COLOR24, 1, 1);
  if (HBITMAP picture = ::LoadBitmapA(ResourceModule(), MAKEINTRESOURCEA(kTablePicture))) {
    // The image list keeps its own copy of the picture, so the bitmap can be deleted straight
    // away.
    ImageList_AddMasked(m_tablePictures, picture, kSeeThroughPurple);
    ::DeleteObject(picture);
  }
  ImageList_SetBkColor(m_tablePictures, CLR_NONE);
  ::SendMessageA(m_tableList.m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_tablePictures));
  m_tableList.ShowWindow(SW_HIDE);
}

void COrvikFileDialog::EnterDatabaseMode(const std::string &pattern) {
  // The filter is kept only on the way in from file mode. When one alias follows another the type
  // box is already cleared, and reading it again would replace the kept position with -1.
  if (!m_databaseMode) {
    m_filterMemory = SelectedFilter();
    ::SendMessageA(SystemItem(cmb1), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
  m_databaseMode = true;
  ::SetWindowPos(m_tableList.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  m_tableList.ShowWindow(SW_SHOW);
  SetNameBoxText("");
  ::EnableWindow(SystemItem(cmb1), FALSE);
  ::EnableWindow(SystemItem(cmb2), FALSE);
  ::ShowWindow(SystemItem(lst2), SW_HIDE);
  if (HWND bar = ::FindWindowExA(SystemDialog(), nullptr, "ToolbarWindow32", nullptr)) ::EnableWindow(bar, FALSE);
  FillTableList(pattern);
}

void COrvikFileDialog::EnterFileMode() {
  HWND view = SystemItem(lst2);
  ::SetWindowPos(view, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::ShowWindow(view, SW_SHOW);
  // The table list does not exist when the dialog has no look-in list, or before CreateTableList
  // has run.
  if (m_tableList.m_hWnd) m_tableList.ShowWindow(SW_HIDE);
  // A negative m_filterMemory means that no position has been kept yet, so the type box is left
  // alone and its present selection is kept.
  if (m_filterMemory >= 0)
    ::SendMessageA(SystemItem(cmb1), CB_SETCURSEL, static_cast<WPARAM>(m_filterMemory), 0);
  else
    m_filterMemory = SelectedFilter();
  SetNameBoxText(FilterPatternOf(FilterDescription(m_filterMemory)));
  ::EnableWindow(SystemItem(cmb1), TRUE);
  ::EnableWindow(SystemItem(cmb2), TRUE);
  if (HWND bar = ::FindWindowExA(SystemDialog(), nullptr, "ToolbarWindow32", nullptr)) ::EnableWindow(bar, TRUE);
  m_databaseMode = false;
}

void COrvikFileDialog::FillTableList(const std::string &pattern) {
  m_tableList.DeleteAllItems();
  auto *tables = GetInterfaceAs<IEnumTableList>(m_lookIn->SelectedDatabase(), IID_IEnumTableList);
  if (!tables) return;
  std::vector<std::string> names;
  TableListEntry entry;
  for (bool more = tables->BeginTableList(0, entry); more; more = tables->NextTable(entry)) names.push_back(entry.name);
  // The control has no sort style, so rows stay in the order they are inserted. lstrcmpA sorts by
  // the user's locale and not by byte values.
  std::sort(names.begin(), names.end(),
            [](const std::string &a, const std::string &b) { return lstrcmpA(a.c_str(), b.c_str()) < 0; });
  int row = 0;
  // Rows are numbered by the names that pass the pattern, not by their place in the vector, so the
  // list has no gaps. Picture 0 is the table picture.
  for (const std::string &name : names)
    if (pattern.empty() || MatchesTablePattern(pattern.c_str(), name.c_str())) m_tableList.InsertItem(row++, name.c_str(), 0);
}

void COrvikFileDialog::CopySelectedTable() {
  const int row = static_cast<int>(::SendMessageA(m_tableList.m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  // LVM_GETNEXTITEM answers -1 when no row is selected; the name box then keeps its text.
  if (row < 0) return;
  char name[kFileNameLimit + 1] = "";
  LVITEMA item{};
  item.pszText = name;
  item.cchTextMax = sizeof name;
  ::SendMessageA(m_tableList.m_hWnd, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  SetNameBoxText(name);
}

// OK in database mode: true when the dialog may close.
bool COrvikFileDialog::CheckTableName() {
  const std::string name = NameBoxText();
  if (HoldsWildcard(name)) {
    // A pattern narrows the list and the dialog stays open. With "CUST*" the refresh reads it from
    // the name box, lists the matching tables and empties the box, so the pattern is put back
    // afterwards.
    RefreshLookIn();
    SetNameBoxText(name);
    return false;
  }
  if (name.empty()) return false;
  if (AcceptTable(name)) return true;
  // After a refusal the whole name is selected, so that the next typing replaces it.
  HWND box = SystemItem(edt1);
  ::SetFocus(box);
  ::SendMessageA(box, EM_SETSEL, 0, -1);
  return false;
}

// The table type of a name typed in database mode: the filter the dialog
// showed before the alias was chosen tells (".dbf" Koral, ".db" Paradox);
// all files, the session's default.
int COrvikFileDialog::TableTypeInDatabaseMode() const {
  const int type = FilterType(m_filterMemory);
  if (type == 0) return kKoralTypeNumber;
  if (type == 1) return kParadoxTypeNumber;
  return DatabaseLayerServices().DefaultTableType() == kParadoxTypeNumber ? kParadoxTypeNumber : kKoralTypeNumber;
}

bool COrvikFileDialog::AcceptTable(const std::string &typed) {
  if (m_tableList.GetItemCount() == 0) return false;
  ISupports *object = m_lookIn->SelectedDatabase();
  IDatabase *database = DatabaseOf(object);
  if (!database) return false;
  const std::string databaseName = m_lookIn->SelectedText();
  const int type = TableTypeInDatabaseMode();
  const bool local = database->IsStandard() != 0;
  std::string table = typed;
  // Only tables of the standard database get a file extension: "cust" becomes "cust.db" for
  // Paradox and "cust.dbf" otherwise. Other databases get the name as typed.
  if (local && ExtensionOfName(table).empty()) table += type == kParadoxTypeNumber ? ".db" : ".dbf";
  std::string caption(kCaptionLimit + 1, '\0');
  ::GetWindowTextA(SystemDialog(), caption.data(), kCaptionLimit + 1);
  caption.resize(caption.find('\0'));
  TableNameRecord record{table, type};
  int32_t status = 0;
  const bool found = database->ProbeTable(record, status, 0, 0);
  if (m_request.open) {
    if (!found) {
      OrvikMessageBox(SystemDialog(), FormatResourceText(kTableCannotOpenText, databaseName.c_str(), table.c_str()),
                      caption, MB_OK | MB_ICONEXCLAMATION, "", 0);
      return false;
    }
  } else if (found && GetRuntimeSettings().safety) {
    const UINT question = m_request.otherQuestion ? kOtherReplaceQuestion : kReplaceQuestion;
    if (OrvikMessageBox(SystemDialog(), FormatResourceText(question, table.c_str()), caption,
                        MB_YESNO | MB_ICONEXCLAMATION, "", 0) != IDYES)
      return false;
  } else {
    // The same driver type the table would be made with tests the new name.
    // A driver the engine has no name test for is not held against the
    // name: the create checks it again.
    const char *driver = local ? TableTypeName(type) : database->GetDriverTypeText();
    char normalised[261] = "";
    const uint16_t code = CallEngineWithKeyCharset(driver, table.c_str(), normalised, 0, nullptr);
    if (code && code != kEngNotApplicable) {
      OrvikMessageBox(SystemDialog(), GetEngineErrorText(code), caption, MB_OK | MB_ICONEXCLAMATION, "", 0);
      return false;
    }
  }
  // The result is written only here, after every check, so a refused name leaves it as it was.
  // std::string::copy adds no terminator; the next line sets it, at the last place of the field if
  // the name was cut.
  table.copy(m_result.tableName, sizeof m_result.tableName - 1);
  m_result.tableName[std::min(table.size(), sizeof m_result.tableName - 1)] = '\0';
  databaseName.copy(m_result.databaseName, sizeof m_result.databaseName - 1);
  m_result.databaseName[std::min(databaseName.size(), sizeof m_result.databaseName - 1)] = '\0';
  m_result.database = database;
  StoreAction(table);
  return true;
}

// TRUE keeps the dialog open and FALSE lets it close. This runs for files only, since the subclass
// takes OK in database mode.
BOOL COrvikFileDialog::OnFileNameOK() {
  std::string path = m_ofn.lpstrFile;
  if (ExtensionOfName(path).empty()) {
    const std::string pattern = FilterPatternOf(FilterDescription(SelectedFilter()));
    const std::string extension = ExtensionOfName(pattern);
    // "a" under "*.jfm" becomes "a.jfm". Under "*.*" the extension is itself a wildcard, and the
    // name stays without one.
    if (!extension.empty() && !HoldsWildcard(extension)) path += "." + extension;
  }
  const bool exists = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (m_request.open && !exists) {
    ShowMessageBox(path + LoadResourceText(kMissingFileText, 80));
    return TRUE;
  }
  if (!m_request.open && exists && m_request.askBeforeReplacing && GetRuntimeSettings().safety) {
    char title[MAX_PATH] = "";
    // GetFileTitleA returns 0 when it succeeds. Otherwise the title is emptied, and the question
    // shows the full path instead.
    if (GetFileTitleA(path.c_str(), title, sizeof title) != 0) title[0] = '\0';
    const UINT question = m_request.otherQuestion ? kOtherReplaceQuestion : kReplaceQuestion;
    std::string caption(kCaptionLimit + 1, '\0');
    ::GetWindowTextA(SystemDialog(), caption.data(), kCaptionLimit + 1);
    caption.resize(caption.find('\0'));
    if (OrvikMessageBox(SystemDialog(), FormatResourceText(question, *title ? title : path.c_str()), caption,
                        MB_YESNO | MB_ICONEXCLAMATION, "", 0) != IDYES)
      return TRUE;
  }
  StoreAction(path);
  // The path may have grown by an extension, so it is copied back only if it fits with its
  // terminator: at most 259 characters in a buffer of 260.
  if (path.size() < m_ofn.nMaxFile) std::copy(path.c_str(), path.c_str() + path.size() + 1, m_ofn.lpstrFile);
  m_result.databaseName[0] = '\0';
  m_result.database = nullptr;  // the session's standard database
  return FALSE;
}

void COrvikFileDialog::StoreAction(const std::string &path) {
  if (!m_request.actionOut) return;
  // In database mode the type box is cleared, so the filter that was selected before the alias
  // stands in for it.
  const int filter = m_databaseMode ? m_filterMemory : SelectedFilter();
  const std::string own = ExtensionOfName(FilterPatternOf(FilterDescription(filter)));
  const std::string chosen = ExtensionOfName(path);
  // The buttons belong to the filter's type, so they count only if the chosen file is of that
  // type; the case of the letters is ignored. In database mode the check mark decides whatever the
  // table's extension.
  if (m_databaseMode || strcasecmp(own.c_str(), chosen.c_str()) == 0) {
    *m_request.actionOut = ::IsDlgButtonChecked(m_hWnd, kFileDialogSecondAction) == BST_CHECKED
                               ? kFileDialogSecondAction
                               : kFileDialogFirstAction;
    return;
  }
  // A file of another type than the filter's gets its action from its own extension: "x.dbf" typed
  // under "*.jfm" is type 0 and gives the first action, whatever button is checked.
  const int type = GetFileTypeFromExtension(("." + chosen).c_str());
  *m_request.actionOut = type == 0 || type == 1 ? kFileDialogFirstAction : kFileDialogSecondAction;
}
