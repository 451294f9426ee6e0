// The folder browser as a modal dialog of the window layer over the tree
// view; a folder's subfolders are read when it is first opened.
#include "platform/win32/comdlg/folder_browser.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/tree_view.h"
#include "platform/win32/comdlg/dialog_layout.h"
#include "platform/win32/comdlg/file_dialog_names.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/dialog/dialog_state.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Runs one modal dialog around a BrowserRun that lives on the stack of SHBrowseForFolderA. The run
// travels in as the dialog's init parameter and is then kept in DWLP_USER, where each later
// message finds it. Tree items carry only an index into the run's folder table, which holds the
// full paths. Expanding an item, by the user or through SelectPath, fills in its subfolders once,
// and a change of selection is reported to the caller's callback. OK copies the selected path into
// the run, and after the dialog ends that path becomes the item list handed back.
struct BrowserFolder {
  std::string path;  // Windows form; "C:\" for a root
  bool read = false;
};

struct BrowserRun {
  BROWSEINFOA *bi = nullptr;
  HWND tree = nullptr;
  // Entries are only appended, never removed or reordered, so an index held by a tree item stays
  // right. References into the vector do not outlast an AddFolder, which may move the storage.
  std::vector<BrowserFolder> folders;  // by the tree items' lParam
  std::string chosen;
};

// Null until WM_INITDIALOG has stored the run; the dialog procedure ignores messages that come
// earlier.
BrowserRun *BrowserRunOf(HWND dialog) { return reinterpret_cast<BrowserRun *>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// Lays out a two-byte size, the path with its NUL, and a zero size as the closing empty item. The
// first size counts itself: "C:\" gives 2 + 3 + 1 = 6 in a block of 8 bytes. The block comes from
// calloc, which supplies the closing zeros and matches the free in ILFree.
LPITEMIDLIST MakeItemList(const std::string &path) {
  const size_t cb = sizeof(USHORT) + path.size() + 1;
  auto *bytes = static_cast<BYTE *>(std::calloc(1, cb + sizeof(USHORT)));
  if (!bytes) return nullptr;
  const USHORT size = static_cast<USHORT>(cb);
  std::memcpy(bytes, &size, sizeof size);
  std::memcpy(bytes + sizeof(USHORT), path.c_str(), path.size() + 1);
  return reinterpret_cast<LPITEMIDLIST>(bytes);
}

std::string DisplayName(const std::string &path) {
  // A drive root such as "C:\" is shown whole, since nothing follows its last backslash;
  // "D:\apps\forms" becomes "forms".
  if (path.size() <= 3) return path;
  return path.substr(path.find_last_of('\\') + 1);
}

// `path` must not refer to an entry of run.folders: it is read again after push_back, which may
// have moved the entries.
HTREEITEM AddFolder(BrowserRun &run, HTREEITEM parent, const std::string &path) {
  run.folders.push_back({path, false});
  const std::string name = DisplayName(path);
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = const_cast<char *>(name.c_str());
  insert.item.lParam = static_cast<LPARAM>(run.folders.size() - 1);
  // Shows an expand button without touching the disk; ReadFolder takes it away if the folder turns
  // out to have no subfolders.
  insert.item.cChildren = 1;  // until the folder is read
  return reinterpret_cast<HTREEITEM>(SendMessageA(run.tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

size_t FolderIndex(const BrowserRun &run, HTREEITEM item) {
  TVITEMA data{};
  data.mask = TVIF_PARAM | TVIF_HANDLE;
  data.hItem = item;
  SendMessageA(run.tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
  return static_cast<size_t>(data.lParam);
}

// Reads a folder's subfolders into the tree once.
void ReadFolder(BrowserRun &run, HTREEITEM item) {
  const size_t index = FolderIndex(run, item);
  // SelectPath reads a folder and then expands it, and the expansion can notify the dialog and
  // lead back here. The flag stops that second pass from adding the children twice.
  if (index >= run.folders.size() || run.folders[index].read) return;
  run.folders[index].read = true;
  // A copy, because AddFolder grows the vector that holds the original.
  const std::string path = run.folders[index].path;
  std::vector<FileDialogEntry> entries;
  ListFileDialogFolder(path, {}, entries);
  int added = 0;
  for (const FileDialogEntry &entry : entries) {
    if (!entry.isFolder) continue;
    // A root already ends in a backslash: "C:\" and "apps" give "C:\apps", while "C:\apps" and
    // "forms" need one put between them.
    AddFolder(run, item, path + (path.back() == '\\' ? "" : "\\") + entry.name);
    ++added;
  }
  if (!added) {
    // The zeroed cChildren removes the expand button from a folder without subfolders.
    TVITEMA none{};
    none.mask = TVIF_CHILDREN | TVIF_HANDLE;
    none.hItem = item;
    SendMessageA(run.tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&none));
  }
}

// A null parent searches the roots. Names match without regard to case, as Windows file names do,
// and a root compares as its whole "C:\" form.
HTREEITEM ChildNamed(const BrowserRun &run, HTREEITEM parent, const std::string &name) {
  for (HTREEITEM child = reinterpret_cast<HTREEITEM>(SendMessageA(
           run.tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
       child; child = reinterpret_cast<HTREEITEM>(
                  SendMessageA(run.tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
    if (strcasecmp(DisplayName(run.folders[FolderIndex(run, child)].path).c_str(), name.c_str()) == 0) return child;
  }
  return nullptr;
}

// Opens the tree down to a folder and selects it; false when it is not there.
bool SelectPath(BrowserRun &run, const std::string &wanted) {
  const std::string path = FileDialogFolderOf(wanted);
  if (path.size() < 3 || path[1] != ':') return false;
  HTREEITEM at = ChildNamed(run, nullptr, path.substr(0, 3));
  size_t from = 3;
  // For "D:\apps\forms" the root is matched first, then "apps" (from 3, end 7), then "forms" (from
  // 8, no further backslash), which sets from to 13, the path's size, and ends the loop. Each
  // folder is read before its child is sought, as unread folders have no children in the tree.
  while (at && from < path.size()) {
    ReadFolder(run, at);
    SendMessageA(run.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(at));
    const size_t end = path.find('\\', from);
    at = ChildNamed(run, at, path.substr(from, end == std::string::npos ? std::string::npos : end - from));
    from = end == std::string::npos ? path.size() : end + 1;
  }
  // A component that does not match leaves the selection as it was, though folders opened on the
  // way stay open.
  if (!at) return false;
  // The selection change comes back as TVN_SELCHANGEDA, so the callback hears of a folder set by
  // program as well as one picked by the user.
  SendMessageA(run.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(at));
  SendMessageA(run.tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(at));
  return true;
}

void TellCallback(BrowserRun &run, HWND dialog, UINT message, LPARAM lParam) {
  if (run.bi->lpfn) run.bi->lpfn(dialog, message, lParam, run.bi->lParam);
}

INT_PTR CALLBACK BrowserDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto *run = reinterpret_cast<BrowserRun *>(lParam);
    // Stored before anything else, because the callback may send messages back to this dialog
    // during BFFM_INITIALIZED and they need the run.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
    run->tree = GetDlgItem(dialog, kBrowserTree);
    SetDlgItemTextA(dialog, kBrowserTitle, run->bi->lpszTitle ? run->bi->lpszTitle : "");
    if (!(run->bi->ulFlags & BIF_STATUSTEXT))
      if (HWND status = GetDlgItem(dialog, kBrowserStatus)) ShowWindow(status, SW_HIDE);
    char root[MAX_PATH] = {0};
    if (run->bi->pidlRoot && SHGetPathFromIDListA(run->bi->pidlRoot, root)) {
      AddFolder(*run, TVI_ROOT, FileDialogFolderOf(root));
    } else {
      // Bit 0 stands for A, so a mask of binary 1100 adds "C:\" and "D:\".
      const DWORD drives = LogicalDriveMask();
      for (int letter = 0; letter < 26; ++letter)
        if (drives & (1u << letter)) AddFolder(*run, TVI_ROOT, std::string(1, static_cast<char>('A' + letter)) + ":\\");
    }
    // Sent only once the roots are in the tree, so that a BFFM_SETSELECTIONA from the callback has
    // something to search.
    TellCallback(*run, dialog, BFFM_INITIALIZED, 0);
    // The tree has the focus when the browser shows.
    if (DialogState *state = DialogStateOf(dialog)) state->savedFocus = run->tree;
    return FALSE;
  }
  BrowserRun *run = BrowserRunOf(dialog);
  if (!run) return FALSE;
  switch (message) {
    case BFFM_SETSELECTIONA: {
      char path[MAX_PATH] = {0};
      // A nonzero wParam means lParam is a path string, zero that it is an item list. The copy
      // stops one byte short of the zeroed buffer, so a longer path is cut but still ends in a
      // NUL.
      if (wParam) std::strncpy(path, reinterpret_cast<LPCSTR>(lParam), sizeof path - 1);
      else if (!SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path)) return TRUE;
      SelectPath(*run, path);
      return TRUE;
    }
    case BFFM_SETSTATUSTEXTA: SetDlgItemTextA(dialog, kBrowserStatus, reinterpret_cast<LPCSTR>(lParam)); return TRUE;
    case BFFM_ENABLEOK: EnableWindow(GetDlgItem(dialog, IDOK), lParam != 0); return TRUE;
    case WM_NOTIFY: {
      const auto *note = reinterpret_cast<const NMTREEVIEWA *>(lParam);
      // Only the common header may be read until the sender is known to be the tree; other
      // controls send different structures.
      if (note->hdr.hwndFrom != run->tree) return FALSE;
      // This notification comes before the item opens, so the children are in place when it does.
      // Collapsing reads nothing.
      if (note->hdr.code == TVN_ITEMEXPANDINGA && note->action == TVE_EXPAND) {
        ReadFolder(*run, note->itemNew.hItem);
      } else if (note->hdr.code == TVN_SELCHANGEDA && note->itemNew.hItem) {
        const std::string &path = run->folders[FolderIndex(*run, note->itemNew.hItem)].path;
        // The list lives only for the callback, which must copy what it wants to keep. It also
        // holds its own copy of the path, so the callback may grow the folder table by sending a
        // new selection.
        LPITEMIDLIST list = MakeItemList(path);
        TellCallback(*run, dialog, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(list));
        ILFree(list);
      }
      // TRUE only tells the dialog layer that the message was handled; the tree's answer goes
      // here. Zero lets the expansion go on, where nonzero would forbid it.
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        HTREEITEM selected =
            reinterpret_cast<HTREEITEM>(SendMessageA(run->tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        // With nothing selected, OK leaves the dialog open.
        if (!selected) return TRUE;
        run->chosen = run->folders[FolderIndex(*run, selected)].path;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

DialogTemplate BrowserTemplate() {
  DialogTemplate t = LayoutDialog("Browse for Folder", 212, 196);
  const DWORD v = WS_VISIBLE;
  t.items = {
      LayoutItem(kLayoutStatic, kBrowserTitle, "", v | SS_NOPREFIX, 6, 6, 200, 18),
      LayoutItem(kLayoutStatic, kBrowserStatus, "", v | SS_NOPREFIX, 6, 26, 200, 8),
      LayoutItem(kLayoutButton, IDOK, "OK", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 100, 176, 50, 14),
      LayoutItem(kLayoutButton, IDCANCEL, "Cancel", v | WS_TABSTOP, 156, 176, 50, 14),
  };
  // Built apart from the others because its window class is given by name, not by ordinal.
  DialogTemplateItem tree = LayoutItem(0, kBrowserTree, "",
                                       v | WS_BORDER | WS_TABSTOP | WS_GROUP | TVS_HASBUTTONS | TVS_HASLINES |
                                           TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                                       6, 38, 200, 132);
  tree.windowClass.isOrdinal = false;
  tree.windowClass.text = LayoutText(WC_TREEVIEWA);
  // Placed after the two texts and before the buttons, since template order is also the tab order:
  // tree, OK, Cancel.
  t.items.insert(t.items.begin() + 2, tree);
  return t;
}

}  // namespace

// ---- SHBrowseForFolderA ----
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA *lpbi) {
  if (!lpbi) return nullptr;
  if (IsNonInteractiveMode()) {
    LogNonInteractive(std::string("folder browser \"") + (lpbi->lpszTitle ? lpbi->lpszTitle : "") +
                      "\" answered Cancel (non-interactive)");
    return nullptr;
  }
  // The tree view's class must be registered before the dialog creates its controls.
  InitCommonControls();
  BrowserRun run;
  run.bi = lpbi;
  const std::vector<BYTE> bytes = WriteDialogTemplate(BrowserTemplate());
  // Cancel and a dialog that could not be created both end here, with pszDisplayName left
  // untouched.
  if (DialogBoxIndirectParamA(nullptr, bytes.data(), lpbi->hwndOwner, BrowserDialogProc,
                              reinterpret_cast<LPARAM>(&run)) != IDOK)
    return nullptr;
  if (lpbi->pszDisplayName) {
    std::string name = DisplayName(run.chosen);
    // Cut to 259 characters, which with the NUL fills the caller's MAX_PATH buffer.
    name.resize(std::min<size_t>(name.size(), MAX_PATH - 1));
    std::memcpy(lpbi->pszDisplayName, name.c_str(), name.size() + 1);
  }
  return MakeItemList(run.chosen);
}

// ---- SHGetPathFromIDListA ----
BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath) {
  if (!pidl || !pszPath) return FALSE;
  const USHORT cb = pidl->mkid.cb;
  // A size of 3 or less leaves room for at most a NUL after the size field, so there is no path;
  // the closing empty item, with size 0, falls here too.
  if (cb <= sizeof(USHORT) + 1) {
    *pszPath = '\0';
    return FALSE;
  }
  const char *path = reinterpret_cast<const char *>(pidl->mkid.abID);
  const size_t length = strnlen(path, cb - sizeof(USHORT));
  // Reaching the limit means the item holds no NUL. For "C:\" the size 6 allows 4 bytes and the
  // length is 3, so 4 bytes are copied.
  if (length >= MAX_PATH || length == cb - sizeof(USHORT)) return FALSE;
  std::memcpy(pszPath, path, length + 1);
  return TRUE;
}

// ---- ILFree ----
void ILFree(LPITEMIDLIST pidl) { std::free(pidl); }
