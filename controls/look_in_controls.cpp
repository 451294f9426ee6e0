// The look-in controls: filling the combo from the recent directories and
// the aliases, applying a choice, typed and browsed directories, and the
// owner-drawn items.
#include "controls/look_in_controls.h"

#include <algorithm>
#include <vector>

#include "controls/combo_helpers.h"
#include "controls/directory_picker.h"
#include "controls/recent_directories.h"
#include "controls/runtime_error_guard.h"
#include "data/access/database_object.h"
#include "data/access/engine_lists.h"
#include "data/access/object_array.h"
#include "data/engine/work_area_context.h"
#include "foundation/current_directory.h"
#include "foundation/interface_ids.h"
#include "foundation/locale.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "foundation/window_helpers.h"
#include "objects/application_object.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_box.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// The longest text taken from the string resource or the edit field; CommitTypedText adds one byte
// for the terminator.
constexpr int kLookInTextLength = 259;
constexpr int kLookInExtentMargin = 31;
constexpr size_t kLookInDirectories = 10;
constexpr int kGlyphLeft = 5, kTextLeft = 26, kGlyphWidth = 16, kGlyphHeight = 15;
constexpr COLORREF kLookInTransparent = RGB(128, 0, 128);

std::string CurrentDirectoryText() {
  CFileName directory;
  GetCurrentDirectoryNoSlash(directory);
  return directory.Text();
}

// The second argument of these property calls selects the action: 0 reads the value, 1 stores the
// first argument. The result is null when the application has no list.
IObjectArray *ApplicationDatabaseList() {
  IApplicationDatabases *databases = ApplicationDatabases();
  ISupports *list = databases ? databases->DatabaseList(nullptr, 0) : nullptr;
  return list ? GetInterfaceAs<IObjectArray>(list, IID_IObjectArray) : nullptr;
}

// A null at any step ends in an empty name, which the search in Fill treats as not found.
std::string CurrentDatabaseName() {
  IObjectArray *list = ApplicationDatabaseList();
  ISupports *database = list ? list->CurrentDatabase(nullptr, 0) : nullptr;
  IDatabaseProps *props = database ? GetInterfaceAs<IDatabaseProps>(database, IID_IDatabaseProps) : nullptr;
  const char *name = props ? props->DatabaseName(nullptr, 0) : nullptr;
  return name ? name : "";
}

// Leaving a database for a directory means making the session's default database the current one,
// not clearing the current one.
void MakeDefaultDatabaseCurrent() {
  if (IObjectArray *list = ApplicationDatabaseList()) list->CurrentDatabase(GetSessionContext(0).defaultDatabase, 1);
}

bool IsDatabaseOpen(const std::string &name) { return FindDatabaseByName(GetSessionContext(0), name) != nullptr; }

std::vector<std::string> DatabaseAliases() {
  std::vector<std::string> aliases;
  CEnumDatabaseList *list = NewEnumDatabaseList(nullptr);
  if (!list) return aliases;
  std::string name;
  while (list->Next(name)) aliases.push_back(name);
  list->Release();
  // Fill appends the names in this order and the combo does not sort inserted strings, so the
  // order is settled here, ignoring case.
  std::sort(aliases.begin(), aliases.end(),
            [](const std::string &a, const std::string &b) { return CompareStringsNoCase(a.c_str(), b.c_str()) < 0; });
  return aliases;
}

std::string ComboItemText(HWND combo, int index) {
  const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, index, 0);
  // A bad index answers with CB_ERR, which is negative and must not reach the size computation
  // below.
  if (length < 0) return "";
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// Position -1 appends, and CB_INSERTSTRING keeps the given order. The data is 0 for a directory
// and 1 for a database entry; the selection tests and DrawItem tell the two kinds apart by it
// alone.
int AddComboItem(HWND combo, int at, const std::string &text, LPARAM data) {
  const int index = static_cast<int>(SendMessageA(combo, CB_INSERTSTRING, static_cast<WPARAM>(at),
                                                  reinterpret_cast<LPARAM>(text.c_str())));
  if (index >= 0) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
  return index;
}

// The directory the text names: blanks and a final slash dropped, entered
// and read back (the current directory is put back); empty when it cannot
// be entered.
std::string ResolveDirectory(const std::string &typed) {
  std::string text = typed;
  const size_t first = text.find_first_not_of(' ');
  // Only spaces are trimmed, and a text of nothing but spaces becomes empty.
  text = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
  // A lone slash is kept because it names the root; "\DATA\" becomes "\DATA".
  if (text.size() > 1 && (text.back() == '\\' || text.back() == '/')) text.pop_back();
  if (text.empty()) return "";
  CFileName previous;
  GetCurrentDirectoryFull(previous);
  // Entering the directory both proves that it can be entered and turns a relative text such as
  // "..\DATA" into a full path. The whole process shares the current directory, so it has to be
  // put back before returning.
  if (ChangeCurrentDirectory(text.c_str()) != 0) return "";
  const std::string resolved = CurrentDirectoryText();
  ChangeCurrentDirectory(previous.Text());
  return resolved;
}

}  // namespace

// ---- the combo and the button ----

void CDirectoryAndDatabaseComboBox::DrawItem(LPDRAWITEMSTRUCT item) {
  // The pointer is set by SubclassControls; until then there is nothing to draw with.
  if (controls) controls->DrawItem(*item);
}

void CDirectoryAndDatabaseComboBox::MeasureItem(LPMEASUREITEMSTRUCT item) {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, GetStandardDialogFont());
  TEXTMETRICA metrics{};
  GetTextMetrics(dc, &metrics);
  SelectObject(dc, previous);
  ::ReleaseDC(nullptr, dc);
  // The row leaves one pixel beside the 15-pixel glyph: a 13-pixel font gives 16, a 20-pixel font
  // gives 20.
  item->itemHeight = static_cast<UINT>(std::max<LONG>(kGlyphHeight + 1, metrics.tmHeight));
}

// The parent is told just before and just after the base class handles the focus, so it can act on
// both sides of the change. Other messages pass straight through.
LRESULT CDirectoryAndDatabaseComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_SETFOCUS) return CComboBox::WindowProc(message, wParam, lParam);
  HWND parent = ::GetParent(m_hWnd);
  ::SendMessageA(parent, CDirectoryAndDatabaseControls::kFocusComing, CDirectoryAndDatabaseControls::kLookIn, 0);
  const LRESULT result = CComboBox::WindowProc(message, wParam, lParam);
  ::SendMessageA(parent, CDirectoryAndDatabaseControls::kFocusCame, CDirectoryAndDatabaseControls::kLookIn, 0);
  return result;
}

LRESULT CDirectoryGlyphButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND parent = ::GetParent(m_hWnd);
  // The parent sees the Alt key character first; a non-zero answer means it has used the key, and
  // the button does not handle it as well.
  if (message == WM_SYSCHAR && ::SendMessageA(parent, CDirectoryAndDatabaseControls::kBrowseSysChar, wParam, 0))
    return 0;
  if (message != WM_SETFOCUS) return CGlyphButton::WindowProc(message, wParam, lParam);
  ::SendMessageA(parent, CDirectoryAndDatabaseControls::kFocusComing, CDirectoryAndDatabaseControls::kBrowse, 0);
  const LRESULT result = CGlyphButton::WindowProc(message, wParam, lParam);
  ::SendMessageA(parent, CDirectoryAndDatabaseControls::kFocusCame, CDirectoryAndDatabaseControls::kBrowse, 0);
  return result;
}

// ---- the controls ----

void CDirectoryAndDatabaseControls::SubclassControls(CDialog &dialog) {
  // The back pointer is set before subclassing, so that a draw request arriving from then on finds
  // its controls.
  dialog_ = &dialog;
  lookIn.controls = this;
  lookIn.SubclassDlgItem(kLookIn, &dialog);
  // The template's combo was measured before it had this object.
  MEASUREITEMSTRUCT measure{};
  lookIn.MeasureItem(&measure);
  // Index 0 addresses the height of the list's items; the selection field would be -1.
  SendMessageA(lookIn.m_hWnd, CB_SETITEMHEIGHT, 0, static_cast<LPARAM>(measure.itemHeight));
  if (!DatabasesOnly()) browse.SubclassDlgItem(kBrowse, &dialog);
  Fill(dialog, nullptr);
}

void CDirectoryAndDatabaseControls::UnsubclassControls() {
  // The browse button is not subclassed when there are databases only, so each window is checked
  // before it is released.
  if (lookIn.m_hWnd) lookIn.UnsubclassWindow();
  if (browse.m_hWnd) browse.UnsubclassWindow();
}

// Rebuilds the combo from nothing, so item indexes obtained earlier are stale afterwards.
// Directories come first, then the aliases, each group sorted by itself.
void CDirectoryAndDatabaseControls::Fill(CDialog &dialog, const char *selectText) {
  dialog_ = &dialog;
  HWND combo = lookIn.m_hWnd;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  if (showDirectories) {
    const std::vector<CString> &recent = RecentDirectories();
    std::vector<std::string> shown;
    // Takes the last ten entries of the recent list: with 14 entries the loop starts at index 4.
    for (size_t i = recent.size() > kLookInDirectories ? recent.size() - kLookInDirectories : 0; i < recent.size(); ++i)
      shown.emplace_back(static_cast<const char *>(recent[i]));
    std::sort(shown.begin(), shown.end(),
              [](const std::string &a, const std::string &b) { return CompareStringsNoCase(a.c_str(), b.c_str()) < 0; });
    for (size_t i = 0; i < shown.size(); ++i) AddComboItem(combo, static_cast<int>(i), shown[i], 0);
  }
  if (showDatabases) {
    // The entry for no database gets the data of a database, so IsSelectedDatabase is true for it
    // while GetSelectedEntry gives an empty text.
    if (DatabasesOnly()) AddComboItem(combo, -1, LoadResourceText(kNoDatabaseText, kLookInTextLength), 1);
    for (const std::string &alias : DatabaseAliases()) AddComboItem(combo, -1, alias, 1);
  }
  // An empty text is refused before the combo is asked. CB_FINDSTRINGEXACT compares whole strings
  // but ignores case.
  auto find = [combo](const std::string &text) {
    return text.empty() ? CB_ERR
                        : static_cast<int>(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                        reinterpret_cast<LPARAM>(text.c_str())));
  };
  // The choice falls back step by step: the text asked for, the current database, the first item
  // when only databases are listed, and last the current directory. If none is found, -1 clears
  // the selection.
  int selection = selectText ? find(selectText) : CB_ERR;
  if (selection < 0 && showDatabases) selection = find(CurrentDatabaseName());
  if (selection < 0 && DatabasesOnly() && SendMessageA(combo, CB_GETCOUNT, 0, 0) > 0) selection = 0;
  if (selection < 0) selection = find(CurrentDirectoryText());
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
  // An empty entry counts as not yet set, so a later refill keeps the last applied entry.
  // RevertSelection goes back to it after a failure.
  if (lastEntry.empty()) {
    lastEntry = GetSelectedEntry();
    lastIsDatabase = IsSelectedDatabase();
  }
  // This records where the dialog started, for RestoreOriginalLocation. ApplyEntry never changes
  // it.
  if (originalEntry.empty()) {
    originalEntry = GetSelectedEntry();
    originalIsDatabase = IsSelectedDatabase();
  }
  FitComboHorizontalExtent(combo, kLookInExtentMargin);
  SizeComboDropDown(combo, dialog.m_hWnd);
}

std::string CDirectoryAndDatabaseControls::GetSelectedEntry() const {
  const int selected = static_cast<int>(SendMessageA(lookIn.m_hWnd, CB_GETCURSEL, 0, 0));
  if (selected < 0) return "";
  const std::string text = ComboItemText(lookIn.m_hWnd, selected);
  if (DatabasesOnly() && EqualStringsNoCase(text.c_str(), LoadResourceText(kNoDatabaseText, kLookInTextLength).c_str()))
    return "";
  return text;
}

// No selection, as while text is being typed, is neither a database nor a directory; both tests
// are then false.
bool CDirectoryAndDatabaseControls::IsSelectedDatabase() const {
  const int selected = static_cast<int>(SendMessageA(lookIn.m_hWnd, CB_GETCURSEL, 0, 0));
  return selected >= 0 && SendMessageA(lookIn.m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0) == 1;
}

bool CDirectoryAndDatabaseControls::IsSelectedDirectory() const {
  const int selected = static_cast<int>(SendMessageA(lookIn.m_hWnd, CB_GETCURSEL, 0, 0));
  return selected >= 0 && SendMessageA(lookIn.m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0) == 0;
}

bool CDirectoryAndDatabaseControls::ApplySelection() { return ApplyEntry(GetSelectedEntry(), IsSelectedDatabase()); }

// Makes the named database current, reusing the one already in the application's list or else
// creating, opening and listing a new object. False means that nothing was made current or that an
// error was shown.
bool CDirectoryAndDatabaseControls::OpenDatabase(const std::string &name) {
  IApplicationDatabases *application = ApplicationDatabases();
  IObjectArray *list = ApplicationDatabaseList();
  if (!application || !list) return false;
  ISupports *database = nullptr;
  int32_t number = -1;
  auto *index = GetInterfaceAs<IInternalIndex>(application->DatabaseList(nullptr, 0), IID_IInternalIndex);
  // A database already in the list is only made current; a second object for the same name is not
  // created.
  if (index && index->FindByName(name.c_str(), &number, &database)) {
    list->CurrentDatabase(database, 1);
    return true;
  }
  // Opening runs the database layer's own checks; nothing is listed when
  // they refuse.
  database = nullptr;
  const bool opened = RunShowingRuntimeError(
      [&] {
        // The pointer lives outside the lambda, so the release below can reach the object even
        // when a later step fails.
        database = NewDatabaseObject(name);
        IDatabaseProps *props = GetInterfaceAs<IDatabaseProps>(database, IID_IDatabaseProps);
        // A new database object comes open on the current session when its
        // alias opens there at once; only a closed one is given the session.
        ISupports *session = application->DefaultSession(nullptr, 0);
        if (!props->Handle() && session && props->Session(nullptr, 0) != session) props->Session(session, 1);
        // The handle is read again because storing the session may have changed the state; only a
        // database still closed is activated.
        if (!props->Handle()) props->Active(1, 1);
        CVar element;
        CVar::Init(element);
        CVar::SetObject(element, database);
        // Adding comes after opening, so a database that fails to open is not listed.
        list->Add(&element);
        CVar::Clear(element);
        list->CurrentDatabase(database, 1);
      },
      dialog_ ? dialog_->m_hWnd : nullptr);
  // This gives up the reference held here, whether or not the run succeeded.
  if (database) database->Release();
  return opened;
}

// The focus moves back to the combo after the box is closed, so that the user can correct the
// text.
void CDirectoryAndDatabaseControls::ReportDirectoryError(const std::string &text) {
  MessageBeep(MB_OK);
  ShowErrorBox(FormatErrorText(kCannotEnterDirectory, text.c_str()), dialog_ ? dialog_->m_hWnd : nullptr);
  ::SetFocus(lookIn.m_hWnd);
}

// A named database is opened. Any other entry makes the default database current if databases are
// shown, and a non-empty text then becomes the default directory. An empty text, as the entry for
// no database gives, therefore succeeds without touching the directory.
bool CDirectoryAndDatabaseControls::ApplyEntry(const std::string &text, bool isDatabase) {
  bool applied = true;
  if (isDatabase && !text.empty()) {
    applied = OpenDatabase(text);
  } else {
    if (showDatabases) MakeDefaultDatabaseCurrent();
    if (!text.empty()) {
      applied = SetDefaultDirectory(text.c_str());
      if (applied) ApplyDefaultDirectory(text.c_str());
      else ReportDirectoryError(text);
    }
  }
  if (!applied) {
    // Back to the entry applied last, unless that is the one that failed.
    if (text != lastEntry || isDatabase != lastIsDatabase) RevertSelection();
    return false;
  }
  // The entry is remembered only after success, so RevertSelection has a working place to return
  // to. When called from there, the text is lastEntry itself, and assigning it to itself changes
  // nothing.
  lastEntry = text;
  lastIsDatabase = isDatabase;
  return true;
}

// Selects the last applied entry again and applies it. If that fails too, ApplyEntry sees that
// text and kind equal the last entry and does not call back here, which ends the recursion after
// one step.
void CDirectoryAndDatabaseControls::RevertSelection() {
  if (lastEntry.empty()) return;
  const LRESULT found = SendMessageA(lookIn.m_hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(lastEntry.c_str()));
  if (found < 0) return;
  SendMessageA(lookIn.m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  ApplyEntry(lastEntry, lastIsDatabase);
}

// A starting directory is set directly instead of through ApplyEntry, so a failure shows no error
// box and starts no revert, and the combo's selection stays as it is.
void CDirectoryAndDatabaseControls::RestoreOriginalLocation() {
  if (originalEntry.empty()) return;
  if (originalIsDatabase) {
    ApplyEntry(originalEntry, true);
    return;
  }
  // A database chosen meanwhile must not stay current when the dialog
  // started in a directory.
  if (showDatabases) MakeDefaultDatabaseCurrent();
  AddRecentDirectory(originalEntry.c_str());
  if (SetDefaultDirectory(originalEntry.c_str())) ApplyDefaultDirectory(originalEntry.c_str());
}

bool CDirectoryAndDatabaseControls::BrowseDirectory(CDialog &dialog) {
  std::string directory = CurrentDirectoryText();
  // A cancelled picker leaves the selection alone, because SelectEntry is then not called.
  return PickDirectory(directory, dialog.m_hWnd) && SelectEntry(dialog, false, directory);
}

bool CDirectoryAndDatabaseControls::CommitTypedText(CDialog &dialog, bool report) {
  // A selected item means there is no free text to commit. The edit field holds typed text only
  // while the selection is -1.
  if (SendMessageA(lookIn.m_hWnd, CB_GETCURSEL, 0, 0) >= 0) return true;
  char text[kLookInTextLength + 1] = {};
  GetWindowTextA(lookIn.m_hWnd, text, sizeof text);
  return SelectEntry(dialog, report, text);
}

// Looks the text up as it stands, so aliases and listed directories match first, and only then
// tries it as a directory. Whatever is found is selected and applied through ApplySelection.
bool CDirectoryAndDatabaseControls::SelectEntry(CDialog &dialog, bool report, const std::string &text) {
  HWND combo = lookIn.m_hWnd;
  auto find = [combo](const std::string &entry) {
    return static_cast<int>(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(entry.c_str())));
  };
  int selected = find(text);
  if (selected < 0) {
    const std::string resolved = ResolveDirectory(text);
    if (!resolved.empty()) {
      selected = find(resolved);
      if (selected < 0) {
        // The directory must join the recent list before Fill runs, since Fill builds the
        // directory items from that list.
        AddRecentDirectory(resolved.c_str());
        Fill(dialog, resolved.c_str());
        // The refill replaced the items, so the index has to be looked up again.
        selected = find(resolved);
      }
    }
  }
  if (selected >= 0) {
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    return ApplySelection();
  }
  // With a report the typed text stays in the field for correction; without one the combo goes
  // back to the last applied entry.
  if (report) ReportDirectoryError(text);
  else RevertSelection();
  return false;
}

void CDirectoryAndDatabaseControls::DrawItem(const DRAWITEMSTRUCT &item) {
  // An item number of -1 means there is no item to draw, as with an empty combo.
  if (item.itemID == static_cast<UINT>(-1)) return;
  const bool enabled = IsWindowEnabled(lookIn.m_hWnd), selected = (item.itemState & ODS_SELECTED) != 0;
  const std::string text = ComboItemText(lookIn.m_hWnd, static_cast<int>(item.itemID));
  const bool database = item.itemData == 1;
  // Emphasis marks what is in use: a database open in the session or the current directory. It
  // selects both the glyph and the italic font.
  const bool emphasised = database ? IsDatabaseOpen(text) : EqualStringsNoCase(text.c_str(), CurrentDirectoryText().c_str());
  const UINT glyphId = database ? (emphasised ? kOpenDatabaseGlyph : kDatabaseGlyph)
                                : (emphasised ? kCurrentDirectoryGlyph : kDirectoryGlyph);
  const COLORREF face = GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
  HBRUSH faceBrush = CreateSolidBrush(face);
  // The whole row is painted first because the text later covers just its own cell, and old pixels
  // would remain elsewhere.
  FillRect(item.hDC, &item.rcItem, faceBrush);
  DeleteObject(faceBrush);
  const int height = item.rcItem.bottom - item.rcItem.top;
  if (HBITMAP glyph = LoadBitmapA(ResourceModule(), MAKEINTRESOURCEA(glyphId))) {
    // The glyph is centred in the row: at a height of 20 it starts (20 - 15) / 2 = 2 pixels down.
    DrawTransparentBitmap(item.hDC, glyph, face, kLookInTransparent, item.rcItem.left + kGlyphLeft,
                          item.rcItem.top + (height - kGlyphHeight) / 2, kGlyphWidth, kGlyphHeight, 0, 0, false);
    DeleteObject(glyph);
  }
  HFONT font = emphasised ? GetDefaultItalicFont() : reinterpret_cast<HFONT>(SendMessageA(lookIn.m_hWnd, WM_GETFONT, 0, 0));
  // Without a font the one already in the device context stays, and there is nothing to restore at
  // the end.
  HGDIOBJ previous = font ? SelectObject(item.hDC, font) : nullptr;
  const COLORREF textColour = !enabled ? GetSysColor(COLOR_GRAYTEXT)
                              : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                         : GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF backColour = !enabled ? GetSysColor(COLOR_BTNFACE)
                              : selected ? GetSysColor(COLOR_HIGHLIGHT)
                                         : GetSysColor(COLOR_WINDOW);
  SetTextColor(item.hDC, textColour);
  SetBkColor(item.hDC, backColour);
  // Opaque mode makes DrawText fill the background behind the letters, which is how the selection
  // colour appears.
  SetBkMode(item.hDC, OPAQUE);
  RECT cell{item.rcItem.left + kTextLeft, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
  // The measuring call changes its rectangle, so it works on a copy; the cell then ends at the
  // text or at the row's right edge, whichever comes first.
  RECT measured = cell;
  DrawText(item.hDC, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  // Only the text's own cell takes the selection colour.
  cell.right = std::min(cell.right, measured.right);
  DrawText(item.hDC, text.c_str(), static_cast<int>(text.size()), &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (previous) SelectObject(item.hDC, previous);
  // The focus rectangle is drawn only while the list is closed.
  if ((item.itemState & ODS_FOCUS) && !SendMessageA(lookIn.m_hWnd, CB_GETDROPPEDSTATE, 0, 0))
    DrawFocusRect(item.hDC, &item.rcItem);
}
