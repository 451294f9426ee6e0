// The explorer-layout file dialog: its template is laid out here and run as
// a modal dialog of the window layer; the caller's template and hook become
// a child dialog inside it.
#include "platform/win32/comdlg/file_dialog.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/comctl/list_view.h"
#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/comdlg/dialog_layout.h"
#include "platform/win32/comdlg/file_dialog_names.h"
#include "platform/win32/comdlg/file_view.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/user/dialog/dialog_state.h"
#include "platform/win32/user/dialog_template.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Runs the modal open and save dialogs, from checking the caller's block to writing the chosen
// path back into it. RunFileDialog fills one FileDialogRun on its stack and passes it to the
// dialog, where InitFileDialog stores its address in DWLP_USER; after that both dialog procedures
// fetch it through RunOf. Commands and list notices change the folder, filter or pattern and list
// again through FillList, while OK goes through PressOk, AcceptFile and StoreChoice. The hook is
// told of events by NotifyHook, by way of the child dialog. A failure inside the dialog stays in
// the run until RunFileDialog reports it.
struct FileDialogRun {
  OPENFILENAMEA *ofn = nullptr;
  bool save = false;
  std::vector<FileDialogFilter> filters;
  int filter = 0;           // the selected entry of `filters`
  std::string typedPattern;  // a pattern typed into the name box, until the type changes
  std::string folder;
  std::string defaultExtension;
  // Built before the dialog opens and kept here until InitFileDialog creates the child from it.
  std::vector<BYTE> childTemplate;
  HWND dialog = nullptr, child = nullptr, view = nullptr, list = nullptr;
  // Entry i is row i of the list view: SelectedEntry and ListNotice use a row number directly as
  // an index here, so the two must be filled in the same order.
  std::vector<FileDialogEntry> entries;
  // When nonzero, this decides the outcome in RunFileDialog, whatever result the dialog ended
  // with.
  DWORD error = 0;
};

// Null until InitFileDialog has stored the pointer. Messages can reach a dialog before that, which
// is why the callers test the answer.
FileDialogRun *RunOf(HWND dialog) { return reinterpret_cast<FileDialogRun *>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// Where the view and the tool bar go, in dialog units.
constexpr RECT kViewUnits{7, 20, 273, 112};
// A RECT holds edges, not a width and height as the Control calls do: this strip is 36 by 14 units
// and starts 4 units right of the look-in box, which ends at 50 + 150 = 200.
constexpr RECT kToolbarUnits{204, 2, 240, 16};

constexpr WORD kButton = kLayoutButton, kEdit = kLayoutEdit, kStatic = kLayoutStatic, kComboBox = kLayoutComboBox;

DialogTemplateItem Control(WORD classOrdinal, WORD id, const std::string &title, DWORD style, short x, short y,
                           short cx, short cy) {
  return LayoutItem(classOrdinal, id, title, style, x, y, cx, cy);
}

// The read-only box and the Help button are put in whatever the flags say, and only their
// WS_VISIBLE depends on them. StoreChoice and InitFileDialog can therefore use chx1 even when it
// is hidden.
DialogTemplate StandardTemplate(const OPENFILENAMEA &ofn, bool save) {
  DialogTemplate t = LayoutDialog(ofn.lpstrTitle ? ofn.lpstrTitle : save ? "Save As" : "Open", 280, 166);
  const DWORD visible = WS_VISIBLE;
  // Item order is also tab order, and each label stands directly before its control because a
  // label's mnemonic moves the focus to the next control that can take it.
  t.items = {
      Control(kStatic, stc4, "Look &in:", visible, 7, 6, 41, 8),
      Control(kComboBox, cmb2, "", visible | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50, 3, 150, 150),
      Control(kStatic, stc3, "File &name:", visible, 7, 119, 50, 8),
      Control(kEdit, edt1, "", visible | ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 60, 117, 150, 12),
      Control(kStatic, stc2, save ? "Save as &type:" : "Files of &type:", visible, 7, 135, 50, 8),
      Control(kComboBox, cmb1, "", visible | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 133, 150, 100),
      Control(kButton, chx1, "Open as &read-only",
              (ofn.Flags & OFN_HIDEREADONLY ? 0 : visible) | BS_AUTOCHECKBOX | WS_TABSTOP, 60, 150, 100, 10),
      Control(kButton, IDOK, save ? "&Save" : "&Open", visible | BS_DEFPUSHBUTTON | WS_TABSTOP, 223, 116, 50, 14),
      Control(kButton, IDCANCEL, "Cancel", visible | WS_TABSTOP, 223, 133, 50, 14),
      Control(kButton, pshHelp, "&Help", (ofn.Flags & OFN_SHOWHELP ? visible : 0) | WS_TABSTOP, 223, 150, 50, 14),
  };
  return t;
}

// The caller's template as a child dialog (or an empty one for a hook alone).
// nullopt with the extended error when the template cannot be had.
std::optional<std::vector<BYTE>> ChildTemplate(const OPENFILENAMEA &ofn, DWORD &error) {
  std::optional<DialogTemplate> parsed;
  if (ofn.Flags & OFN_ENABLETEMPLATEHANDLE) {
    // With this flag hInstance is not a module but the address of the template bytes.
    if (!ofn.hInstance) return error = CDERR_NOTEMPLATE, std::nullopt;
    // Bytes handed over by pointer carry no size: the reader stops at the
    // last item.
    constexpr size_t kLargestTemplate = 1u << 24;
    parsed = CallerTemplate(nullptr, nullptr, ofn.hInstance, kLargestTemplate, error);
  } else if (ofn.Flags & OFN_ENABLETEMPLATE) {
    parsed = CallerTemplate(ofn.hInstance, ofn.lpTemplateName, nullptr, 0, error);
  } else {
    parsed = LayoutDialog("", 0, 0);
  }
  // CallerTemplate has already put the reason in error.
  if (!parsed) return std::nullopt;
  // A caller's template may describe a framed popup. Its frame bits are removed and WS_CHILD is
  // set so that it can sit inside the dialog; DS_CONTROL lets the Tab key move between its
  // controls and the standard ones, and WS_CLIPSIBLINGS keeps it from painting over siblings that
  // lie above it.
  parsed->style = (parsed->style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                                       DS_MODALFRAME | DS_CENTER | WS_BORDER)) |
                  WS_CHILD | DS_CONTROL | WS_VISIBLE | WS_CLIPSIBLINGS;
  parsed->x = parsed->y = 0;
  return WriteDialogTemplate(*parsed);
}

// ---- Notifications to the hook ----

LRESULT NotifyHook(FileDialogRun &run, UINT code) {
  // Without a child or a hook the answer is 0, which AcceptFile reads as consent.
  if (!run.child || !(run.ofn->Flags & OFN_ENABLEHOOK)) return 0;
  OFNOTIFYA note{};
  note.hdr.hwndFrom = run.dialog;
  note.hdr.idFrom = 0;
  note.hdr.code = code;
  note.lpOFN = run.ofn;
  note.pszFile = run.ofn->lpstrFile;
  // The child is a dialog, so what comes back is the hook's DWLP_MSGRESULT, set before it returns
  // TRUE; a plain TRUE from the hook is not itself the answer.
  return SendMessageA(run.child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
}

INT_PTR CALLBACK ChildDialogProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  // The parent's run must be in DWLP_USER before the child is created, or the hook would miss its
  // WM_INITDIALOG.
  FileDialogRun *run = RunOf(GetParent(child));
  if (!run || !(run->ofn->Flags & OFN_ENABLEHOOK) || !run->ofn->lpfnHook) return FALSE;
  // CreateDialogIndirectParamA has not returned yet at this point. Setting the handle now lets
  // NotifyHook reach the hook if its own set-up work causes a notification.
  if (message == WM_INITDIALOG) run->child = child;
  return static_cast<INT_PTR>(run->ofn->lpfnHook(child, message, wParam, lParam));
}

// ---- The listing ----

std::string DialogTitle(HWND dialog) {
  char title[128] = {0};
  GetWindowTextA(dialog, title, sizeof title);
  return title;
}

int Tell(FileDialogRun &run, const std::string &text, UINT style) {
  return MessageBoxA(run.dialog, text.c_str(), DialogTitle(run.dialog).c_str(), style);
}

// A typed pattern wins over the selected type, and without either everything is listed. The result
// is thus never empty.
std::vector<std::string> CurrentPatterns(const FileDialogRun &run) {
  if (!run.typedPattern.empty()) return {run.typedPattern};
  if (run.filter < static_cast<int>(run.filters.size()) && !run.filters[run.filter].patterns.empty())
    return run.filters[run.filter].patterns;
  return {"*.*"};
}

bool FillList(FileDialogRun &run, const std::string &folder) {
  // Read into a local first: if the folder cannot be listed, both the entries and the rows on
  // screen stay as they were.
  std::vector<FileDialogEntry> entries;
  if (!ListFileDialogFolder(folder, CurrentPatterns(run), entries)) return false;
  run.entries = std::move(entries);
  // Redrawing is off while the rows are replaced, so the list is painted once at the end instead
  // of after each insertion.
  SendMessageA(run.list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(run.list, LVM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < run.entries.size(); ++i) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    item.iItem = static_cast<int>(i);
    // Image 0 marks a folder and image 1 a file.
    item.iImage = run.entries[i].isFolder ? 0 : 1;
    item.pszText = const_cast<char *>(run.entries[i].name.c_str());
    item.lParam = static_cast<LPARAM>(i);
    SendMessageA(run.list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
  SendMessageA(run.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(run.list, nullptr, TRUE);
  return true;
}

void FillLookIn(FileDialogRun &run) {
  HWND combo = GetDlgItem(run.dialog, cmb2);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  // If the current folder is not among those offered, -1 goes to CB_SETCURSEL, which clears the
  // selection.
  int selected = -1;
  const std::vector<std::string> folders = LookInFolders(run.folder);
  for (size_t i = 0; i < folders.size(); ++i) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(folders[i].c_str()));
    if (folders[i] == run.folder) selected = static_cast<int>(i);
  }
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Lists another folder; a folder that cannot be read is told and left.
bool EnterFolder(FileDialogRun &run, const std::string &folder, bool notify) {
  if (!FillList(run, folder)) {
    Tell(run, folder + "\nThis folder cannot be read.", MB_OK | MB_ICONEXCLAMATION);
    // The user may have come here by picking this folder in the look-in box; filling it again puts
    // the selection back on run.folder, which has not changed.
    FillLookIn(run);
    return false;
  }
  // Set only after the listing succeeded, so that run.folder names the folder whose entries are
  // shown. FillLookIn and the hook both depend on the new value.
  run.folder = folder;
  FillLookIn(run);
  if (notify) NotifyHook(run, CDN_FOLDERCHANGE);
  return true;
}

int SelectedEntry(const FileDialogRun &run) {
  const LRESULT at = SendMessageA(run.list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
  // LVM_GETNEXTITEM answers -1 when nothing is selected; the upper bound keeps the result a valid
  // index into entries.
  return at >= 0 && at < static_cast<LRESULT>(run.entries.size()) ? static_cast<int>(at) : -1;
}

std::string NameBoxText(HWND dialog) {
  char text[MAX_PATH * 2] = {0};
  GetDlgItemTextA(dialog, edt1, text, sizeof text);
  return text;
}

void ChangeType(FileDialogRun &run, int selected) {
  // CB_GETCURSEL gives a negative value for no selection. The equality test also makes a second
  // notification for the same choice harmless, since one pick can send both CBN_SELCHANGE and
  // CBN_SELENDOK.
  if (selected < 0 || selected == run.filter) return;
  run.filter = selected;
  run.typedPattern.clear();
  // The caller's index counts from 1, so entry 0 of filters is reported as 1. It is written before
  // the hook is told, which can then read the new type from the block.
  run.ofn->nFilterIndex = static_cast<DWORD>(selected + 1);
  FillList(run, run.folder);
  NotifyHook(run, CDN_TYPECHANGE);
}

// ---- OK ----

// The chosen path into the caller's block; false (with the extended error)
// when the buffer cannot hold it.
bool StoreChoice(FileDialogRun &run, const std::string &path) {
  OPENFILENAMEA &ofn = *run.ofn;
  // The terminating null counts: a path of 20 characters needs nMaxFile of at least 21.
  if (path.size() + 1 > ofn.nMaxFile) {
    if (ofn.nMaxFile >= 2) {
      // On failure the buffer's first two bytes carry the size needed, as a WORD capped at 0xFFFF,
      // instead of text. A one-byte buffer has no room for it and is left alone.
      const WORD needed = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
      std::memcpy(ofn.lpstrFile, &needed, sizeof needed);
    }
    run.error = FNERR_BUFFERTOOSMALL;
    return false;
  }
  std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
  // With no backslash, npos + 1 wraps to 0 and the whole path is the name. For C:\a\b.txt the last
  // backslash is at 4 and the dot at 6, giving a file offset of 5 and an extension offset of 7.
  const size_t name = path.find_last_of('\\') + 1;
  const size_t dot = path.find_last_of('.');
  ofn.nFileOffset = static_cast<WORD>(name);
  // A dot before the name belongs to a folder, as in C:\a.b\c, and does not count. Without an
  // extension the offset is the path's length, which makes the substr below give an empty string.
  ofn.nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= name ? dot + 1 : path.size());
  if (ofn.lpstrFileTitle && ofn.nMaxFileTitle) {
    std::string title = path.substr(name);
    // Cut to leave room for the null: with nMaxFileTitle 8, report.txt becomes the seven
    // characters "report." and its terminator.
    title.resize(std::min<size_t>(title.size(), ofn.nMaxFileTitle - 1));
    std::memcpy(ofn.lpstrFileTitle, title.c_str(), title.size() + 1);
  }
  const std::string extension = path.substr(ofn.nFileExtension);
  const bool different = ofn.lpstrDefExt && strcasecmp(extension.c_str(), ofn.lpstrDefExt) != 0;
  // Both bits are cleared first because OFN_READONLY may still be set from the caller's input;
  // afterwards it tells how the box stood at OK. The extension comparison ignores case, so TXT
  // matches txt.
  ofn.Flags = (ofn.Flags & ~static_cast<DWORD>(OFN_EXTENSIONDIFFERENT | OFN_READONLY)) |
              (different ? OFN_EXTENSIONDIFFERENT : 0) |
              (IsDlgButtonChecked(run.dialog, chx1) == BST_CHECKED ? OFN_READONLY : 0);
  return true;
}

// The questions come before StoreChoice, so answering No leaves the caller's buffer untouched and
// the dialog open. The overwrite question belongs to saving and the create question to opening, so
// at most one of them is asked.
void AcceptFile(FileDialogRun &run, const TypedName &name) {
  const OPENFILENAMEA &ofn = *run.ofn;
  if (!name.exists && (ofn.Flags & OFN_FILEMUSTEXIST)) {
    Tell(run, name.path + "\nFile not found.\nCheck the file name and try again.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (name.exists && run.save && (ofn.Flags & OFN_OVERWRITEPROMPT) &&
      Tell(run, name.path + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;
  if (!name.exists && !run.save && (ofn.Flags & OFN_CREATEPROMPT) &&
      Tell(run, name.path + "\nThis file does not exist.\nDo you want to create it?", MB_YESNO | MB_ICONQUESTION) !=
          IDYES)
    return;
  if (!StoreChoice(run, name.path)) {
    EndDialog(run.dialog, IDABORT);
    return;
  }
  // The path is already in the caller's block here, so the hook can inspect it before it answers.
  if (NotifyHook(run, CDN_FILEOK)) return;  // the hook keeps the dialog open
  // Uses the offset StoreChoice has just set: for C:\a\b.txt it is 5, and the directory part is
  // C:\a\.
  if (!(ofn.Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(FileDialogFolderOf(name.path.substr(0, ofn.nFileOffset)).c_str());
  EndDialog(run.dialog, IDOK);
}

void PressOk(FileDialogRun &run) {
  const int selected = SelectedEntry(run);
  // A selected folder is entered only while the list has the focus, as with Enter or a double
  // click there. Otherwise the name box decides, even if a folder is still selected.
  if (GetFocus() == run.list && selected >= 0 && run.entries[selected].isFolder) {
    std::string folder = run.folder + (run.folder.back() == '\\' ? "" : "\\") + run.entries[selected].name;
    EnterFolder(run, FileDialogFolderOf(folder), true);
    return;
  }
  std::string typed = NameBoxText(run.dialog);
  if (typed.empty()) return;
  TypedName name = InterpretTypedName(run.folder, typed, run.defaultExtension, run.save);
  switch (name.kind) {
    case TypedNameKind::Empty: return;
    case TypedNameKind::Pattern:
      // The pattern stays in force for later folders too, until ChangeType clears it.
      run.typedPattern = name.path;
      FillList(run, run.folder);
      return;
    case TypedNameKind::Folder:
      // The name box is emptied only when the folder was entered; after a failure the text stays
      // for the user to correct.
      if (EnterFolder(run, name.path, true)) SetDlgItemTextA(run.dialog, edt1, "");
      return;
    case TypedNameKind::Invalid:
      Tell(run, typed + "\nThe file name is not valid.", MB_OK | MB_ICONEXCLAMATION);
      return;
    case TypedNameKind::PathMissing:
      Tell(run, typed + "\nThe path does not exist, or lies outside the drives this program may use.",
           MB_OK | MB_ICONEXCLAMATION);
      return;
    case TypedNameKind::File: AcceptFile(run, name); return;
  }
}

// ---- Set-up ----

RECT UnitsToPixels(HWND dialog, RECT units) {
  MapDialogRect(dialog, &units);
  return units;
}

// The caller's child dialog: below the standard controls, or around them at
// its static 1119.
void PlaceChild(FileDialogRun &run) {
  RECT standard;
  GetClientRect(run.dialog, &standard);
  RECT childRect;
  GetClientRect(run.child, &childRect);
  SIZE client{standard.right, standard.bottom};
  // The slot's position inside the child is how far the standard controls must move. If it lies at
  // (0, 40), each of them goes down 40 pixels, leaving that space to the caller's controls above.
  if (HWND slot = GetDlgItem(run.child, stc32)) {
    RECT at;
    GetWindowRect(slot, &at);
    POINT offset{at.left, at.top};
    ScreenToClient(run.child, &offset);
    for (HWND control = GetWindow(run.dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
      if (control == run.child) continue;
      RECT r;
      GetWindowRect(control, &r);
      POINT topLeft{r.left, r.top};
      ScreenToClient(run.dialog, &topLeft);
      SetWindowPos(control, nullptr, topLeft.x + offset.x, topLeft.y + offset.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    client.cx = std::max<LONG>(childRect.right, standard.right + offset.x);
    client.cy = std::max<LONG>(childRect.bottom, standard.bottom + offset.y);
    // The child fills the client area from its corner and overlaps the standard controls, so it
    // goes to the bottom of the z-order to keep them in front.
    SetWindowPos(run.child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  } else {
    SetWindowPos(run.child, HWND_BOTTOM, 0, standard.bottom, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    client.cx = std::max<LONG>(standard.right, childRect.right);
    client.cy = standard.bottom + childRect.bottom;
  }
  RECT window, now;
  GetWindowRect(run.dialog, &window);
  GetClientRect(run.dialog, &now);
  // SetWindowPos takes the outer size, while client is the inner one. The difference between the
  // window and client rectangles is the frame and caption to add back.
  const int frameX = (window.right - window.left) - now.right, frameY = (window.bottom - window.top) - now.bottom;
  SetWindowPos(run.dialog, nullptr, 0, 0, client.cx + frameX, client.cy + frameY,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The initial folder and name: a directory in the initial name wins, then
// the initial directory, then the current directory.
void StartingPoint(FileDialogRun &run, std::string &name) {
  const OPENFILENAMEA &ofn = *run.ofn;
  // The length is bounded by nMaxFile, so a buffer without a terminator is not read past its end.
  std::string initial = ofn.lpstrFile ? std::string(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile)) : "";
  char current[MAX_PATH] = {0};
  GetCurrentDirectoryA(sizeof current, current);
  std::string folder = ofn.lpstrInitialDir && *ofn.lpstrInitialDir ? ofn.lpstrInitialDir : current;
  const size_t slash = initial.find_last_of("\\/");
  if (slash != std::string::npos) {
    folder = initial.substr(0, slash + 1);
    initial = initial.substr(slash + 1);
  } else if (initial.size() >= 2 && initial[1] == ':') {
    folder = initial.substr(0, 2);
    initial = initial.substr(2);
  }
  run.folder = FileDialogFolderOf(folder);
  name = initial;
  // An initial name such as *.txt is a pattern, and storing it here makes the first FillList use
  // it already.
  if (!name.empty() && InterpretTypedName(run.folder, name, "", false).kind == TypedNameKind::Pattern)
    run.typedPattern = name;
}

BOOL InitFileDialog(HWND dialog, FileDialogRun &run) {
  run.dialog = dialog;
  // Stored before any control is created, because the child's procedure and the notices raised
  // during set-up look it up.
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&run));
  run.view = CreateFileView(dialog, lst2, UnitsToPixels(dialog, kViewUnits));
  run.list = FileViewList(run.view);
  CreateFileDialogToolbar(dialog, ctl1, UnitsToPixels(dialog, kToolbarUnits));
  if (!run.list) return run.error = CDERR_INITIALIZATION, EndDialog(dialog, IDABORT), FALSE;
  // Placed directly after the look-in box in z-order, which is also the tab order; as a window
  // created later it would otherwise come after the template's controls.
  SetWindowPos(run.view, GetDlgItem(dialog, cmb2), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendDlgItemMessageA(dialog, edt1, EM_LIMITTEXT, MAX_PATH - 1, 0);
  HWND types = GetDlgItem(dialog, cmb1);
  for (const FileDialogFilter &filter : run.filters)
    SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(filter.description.c_str()));
  SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(run.filter), 0);
  if (run.ofn->Flags & OFN_READONLY) CheckDlgButton(dialog, chx1, BST_CHECKED);
  std::string name;
  StartingPoint(run, name);
  // If the starting folder cannot be read, the current directory is tried instead, without a
  // message.
  if (!FillList(run, run.folder)) {
    char current[MAX_PATH] = {0};
    GetCurrentDirectoryA(sizeof current, current);
    run.folder = FileDialogFolderOf(current);
    FillList(run, run.folder);
  }
  FillLookIn(run);
  SetDlgItemTextA(dialog, edt1, name.c_str());
  if ((run.ofn->Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) != 0) {
    // Only OFN_ENABLETEMPLATE makes hInstance a module; with a template handle it points at bytes
    // and must not be passed on as an instance.
    HINSTANCE instance = (run.ofn->Flags & OFN_ENABLETEMPLATE) ? run.ofn->hInstance : nullptr;
    run.child = CreateDialogIndirectParamA(instance, run.childTemplate.data(), dialog, ChildDialogProc,
                                           reinterpret_cast<LPARAM>(run.ofn));
    if (!run.child) return run.error = CDERR_DIALOGFAILURE, EndDialog(dialog, IDABORT), FALSE;
    PlaceChild(run);
  }
  NotifyHook(run, CDN_INITDONE);
  // The name box has the focus when the dialog shows (before the tab stops
  // that come first in its tab order).
  if (DialogState *state = DialogStateOf(dialog)) state->savedFocus = GetDlgItem(dialog, edt1);
  // FALSE tells the dialog manager that the focus is already arranged, so it does not give it to
  // the first tab stop.
  return FALSE;
}

// CDM_ answers: the size the text needs, the text copied when it fits.
LRESULT AnswerText(const std::string &text, WPARAM size, LPARAM buffer) {
  // Nothing is copied when the text does not fit, but the needed size is still returned. A caller
  // can ask with no buffer first: for a.txt the answer is 6.
  if (buffer && size >= text.size() + 1) std::memcpy(reinterpret_cast<char *>(buffer), text.c_str(), text.size() + 1);
  return static_cast<LRESULT>(text.size() + 1);
}

// nullopt means the message is not one of these requests, which differs from an answer of 0;
// FileDialogProc goes on to its own messages only then.
std::optional<LRESULT> AnswerParentMessage(FileDialogRun &run, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case CDM_GETSPEC: return AnswerText(NameBoxText(run.dialog), wParam, lParam);
    case CDM_GETFOLDERPATH: return AnswerText(run.folder, wParam, lParam);
    case CDM_GETFILEPATH: {
      TypedName name = InterpretTypedName(run.folder, NameBoxText(run.dialog), run.defaultExtension, run.save);
      // Text that names neither a file nor a folder is simply joined to the current folder, with a
      // backslash added unless the folder ends in one, as a drive root does.
      std::string path = name.kind == TypedNameKind::File || name.kind == TypedNameKind::Folder
                             ? name.path
                             : run.folder + (run.folder.back() == '\\' ? "" : "\\") + NameBoxText(run.dialog);
      return AnswerText(path, wParam, lParam);
    }
    case CDM_SETCONTROLTEXT:
      return SetDlgItemTextA(run.dialog, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam));
    case CDM_HIDECONTROL:
      if (HWND control = GetDlgItem(run.dialog, static_cast<int>(wParam))) {
        ShowWindow(control, SW_HIDE);
        EnableWindow(control, FALSE);
      }
      return TRUE;
    case CDM_SETDEFEXT:
      run.defaultExtension = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      return TRUE;
    default: return std::nullopt;
  }
}

void ListNotice(FileDialogRun &run, const NMHDR &header) {
  if (header.hwndFrom != run.list) return;
  if (header.code == LVN_ITEMCHANGED) {
    const auto &change = reinterpret_cast<const NMLISTVIEW &>(header);
    // Only the change from unselected to selected counts, so deselection and mere focus changes do
    // not reach the name box or the hook.
    if (!(change.uChanged & LVIF_STATE) || !(change.uNewState & LVIS_SELECTED) || (change.uOldState & LVIS_SELECTED))
      return;
    // A folder leaves the name box as it is, so a file name typed there survives browsing; the
    // hook is told in either case.
    if (change.iItem >= 0 && change.iItem < static_cast<int>(run.entries.size()) && !run.entries[change.iItem].isFolder)
      SetDlgItemTextA(run.dialog, edt1, run.entries[change.iItem].name.c_str());
    NotifyHook(run, CDN_SELCHANGE);
  } else if (header.code == NM_DBLCLK) {
    if (SelectedEntry(run) >= 0) PressOk(run);
  }
}

void Command(FileDialogRun &run, int id, int code) {
  switch (id) {
    case IDOK: PressOk(run); return;
    case IDCANCEL: EndDialog(run.dialog, IDCANCEL); return;
    case pshHelp: NotifyHook(run, CDN_HELP); return;
    case kFileDialogUpOneLevel: EnterFolder(run, ParentFileDialogFolder(run.folder), true); return;
    case cmb1:
      // While the list is dropped down, moving through it sends CBN_SELCHANGE for each step, and
      // the folder should not be listed again each time. Only the final CBN_SELENDOK counts then;
      // with the list closed, CBN_SELCHANGE is the choice itself.
      if (code == CBN_SELENDOK || (code == CBN_SELCHANGE && !SendDlgItemMessageA(run.dialog, cmb1, CB_GETDROPPEDSTATE, 0, 0)))
        ChangeType(run, static_cast<int>(SendDlgItemMessageA(run.dialog, cmb1, CB_GETCURSEL, 0, 0)));
      return;
    case cmb2:
      if (code == CBN_SELENDOK || (code == CBN_SELCHANGE && !SendDlgItemMessageA(run.dialog, cmb2, CB_GETDROPPEDSTATE, 0, 0))) {
        char folder[MAX_PATH * 2] = {0};
        const LRESULT at = SendDlgItemMessageA(run.dialog, cmb2, CB_GETCURSEL, 0, 0);
        // The length excludes the null, hence the strict comparison with the buffer's size.
        if (at >= 0 && SendDlgItemMessageA(run.dialog, cmb2, CB_GETLBTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof folder)) {
          SendDlgItemMessageA(run.dialog, cmb2, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(folder));
          // Skips a repeated notification for the folder already shown.
          if (run.folder != folder) EnterFolder(run, folder, true);
        }
      }
      return;
    default: return;
  }
}

INT_PTR CALLBACK FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return InitFileDialog(dialog, *reinterpret_cast<FileDialogRun *>(lParam));
  FileDialogRun *run = RunOf(dialog);
  if (!run) return FALSE;
  if (std::optional<LRESULT> answer = AnswerParentMessage(*run, message, wParam, lParam)) {
    // A dialog procedure's return value only says whether the message was handled; the sender gets
    // its result from DWLP_MSGRESULT.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, *answer);
    return TRUE;
  }
  switch (message) {
    case WM_COMMAND: Command(*run, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_NOTIFY: ListNotice(*run, *reinterpret_cast<const NMHDR *>(lParam)); return TRUE;
    default: return FALSE;
  }
}

BOOL RunFileDialog(OPENFILENAMEA *ofn, bool save) {
  // Cleared first, so that a cancelled dialog, which returns FALSE too, leaves
  // CommDlgExtendedError at 0.
  ClearCommonDialogError();
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA)) return CommonDialogFails(CDERR_STRUCTSIZE);
  if (!ofn->lpstrFile || !ofn->nMaxFile) return CommonDialogFails(CDERR_INITIALIZATION);
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) return CommonDialogFails(CDERR_NOHOOK);
  FileDialogRun run;
  run.ofn = ofn;
  run.save = save;
  run.filters = ParseFileDialogFilters(ofn->lpstrFilter);
  // An index of 0 or beyond the filters selects the first one. With two filters, a caller's 3
  // becomes entry 0 and is written back as 1; with no filters, 0 is written back.
  if (ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= run.filters.size()) run.filter = static_cast<int>(ofn->nFilterIndex - 1);
  ofn->nFilterIndex = run.filters.empty() ? 0 : static_cast<DWORD>(run.filter + 1);
  run.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
  if (ofn->Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) {
    DWORD error = 0;
    std::optional<std::vector<BYTE>> child = ChildTemplate(*ofn, error);
    // A template that cannot be had fails here, before any window appears.
    if (!child) return CommonDialogFails(error);
    run.childTemplate = std::move(*child);
  }
  InitCommonControls();
  const std::vector<BYTE> bytes = WriteDialogTemplate(StandardTemplate(*ofn, save));
  const INT_PTR result =
      DialogBoxIndirectParamA(nullptr, bytes.data(), ofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&run));
  // Tested before the result, because IDABORT alone does not say why the dialog ended.
  if (run.error) return CommonDialogFails(run.error);
  if (result == -1) return CommonDialogFails(CDERR_DIALOGFAILURE);
  return result == IDOK;
}

}  // namespace

// ---- GetOpenFileNameA ----
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return RunFileDialog(ofn, false); }

// ---- GetSaveFileNameA ----
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return RunFileDialog(ofn, true); }
