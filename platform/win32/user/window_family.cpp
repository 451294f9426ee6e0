// The family queries over the window records, and SetParent.
#include "platform/win32/user/window_family.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <strings.h>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_text.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

// Adds the windows below hwnd, but not hwnd itself, each parent before its children: for children
// A and B, where A holds A1, the order is A, A1, B.
void CollectDescendants(HWND hwnd, std::vector<HWND> &out) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  if (!window) return;
  for (HWND child : window->children) {
    out.push_back(child);
    CollectDescendants(child, out);
  }
}

}  // namespace

// ---- GetWindow ----
HWND GetWindow(HWND hWnd, UINT uCmd) {
  RequireWindowThread("GetWindow");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window) return nullptr;
  const std::vector<HWND> &siblings = SiblingList(*window);
  auto self = std::find(siblings.begin(), siblings.end(), hWnd);
  switch (uCmd) {
    case GW_HWNDFIRST: return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST: return siblings.empty() ? nullptr : siblings.back();
    // The list runs from the top window down, so next means one step further from the front. The
    // end tests come before the step because self may be the end iterator.
    case GW_HWNDNEXT: return (self == siblings.end() || self + 1 == siblings.end()) ? nullptr : *(self + 1);
    case GW_HWNDPREV: return (self == siblings.end() || self == siblings.begin()) ? nullptr : *(self - 1);
    case GW_OWNER: return window->owner;
    case GW_CHILD: return window->children.empty() ? nullptr : window->children.front();
    case GW_ENABLEDPOPUP:
      // Finds the topmost window owned directly by hWnd that is visible and enabled. Popups owned
      // by those popups are not considered.
      for (HWND h : TopLevelWindows()) {
        std::shared_ptr<Window> w = FindWindowRecord(h);
        if (w && w->owner == hWnd && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) return h;
      }
      return nullptr;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// ---- GetTopWindow ----
HWND GetTopWindow(HWND hWnd) {
  RequireWindowThread("GetTopWindow");
  if (!hWnd) return TopLevelWindows().empty() ? nullptr : TopLevelWindows().front();
  return GetWindow(hWnd, GW_CHILD);
}

// ---- GetNextWindow ----
HWND GetNextWindow(HWND hWnd, UINT wCmd) { return GetWindow(hWnd, wCmd); }

// ---- IsChild ----
BOOL IsChild(HWND hWndParent, HWND hWnd) {
  RequireWindowThread("IsChild");
  return IsDescendant(hWndParent, hWnd);
}

// ---- GetAncestor ----
HWND GetAncestor(HWND hwnd, UINT gaFlags) {
  RequireWindowThread("GetAncestor");
  std::shared_ptr<Window> window = WindowOrError(hwnd);
  if (!window) return nullptr;
  switch (gaFlags) {
    // Only the parent link counts, so a top-level window gives NULL even when it has an owner.
    case GA_PARENT: return window->parent;
    case GA_ROOT: return TopLevelWindow(hwnd);
    case GA_ROOTOWNER: {
      // Climbs to the top-level window, then along the owners: a button in a dialog owned by the
      // main window gives the main window. Owners are top-level themselves, so no further climb
      // through parents is needed.
      std::shared_ptr<Window> root = FindWindowRecord(TopLevelWindow(hwnd));
      while (root && root->owner) root = FindWindowRecord(root->owner);
      return root ? root->handle : nullptr;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// ---- SetParent ----
HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
  RequireWindowThread("SetParent");
  std::shared_ptr<Window> window = WindowOrError(hWndChild);
  if (!window) return nullptr;
  if (hWndNewParent && !WindowOrError(hWndNewParent)) return nullptr;
  // Placing a window under itself or its own descendant would close a loop in the family tree, and
  // a recursive walk such as CollectDescendants would never end.
  if (hWndNewParent == hWndChild || IsDescendant(hWndChild, hWndNewParent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HWND previous = window->parent;
  const bool wasVisible = window->style & WS_VISIBLE;
  if (wasVisible) ShowWindow(hWndChild, SW_HIDE);
  // Hiding can run the window's procedure, which may destroy the window. The record is still held
  // here, but a dead handle must not be linked back in.
  if (!IsWindow(hWndChild)) return nullptr;
  // The order matters: unlink while the record names the old parent, change the parent, then link.
  // Both calls get only the handle and depend on what the record says.
  UnlinkWindow(hWndChild);
  window->parent = hWndNewParent;
  // A window with a parent has no owner. Moving to the top level leaves the owner as it was.
  if (hWndNewParent) window->owner = nullptr;
  // The rectangle keeps its numbers in the new parent's coordinates; the
  // client area moves with it.
  LinkWindow(hWndChild);
  // Puts the window in front of its new siblings. The zeros are ignored because of the no-move and
  // no-size flags, and a window that was hidden before the call stays hidden.
  SetWindowPos(hWndChild, HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (wasVisible ? SWP_SHOWWINDOW : 0));
  // NULL is also the right answer for a window that had no parent, so it does not by itself mean
  // failure.
  return previous;
}

// ---- GetDlgItem ----
HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  RequireWindowThread("GetDlgItem");
  std::shared_ptr<Window> window = WindowOrError(hDlg);
  if (!window) return nullptr;
  // Only direct children are searched. If several share an identifier, the one nearest the front
  // wins.
  for (HWND child : window->children) {
    std::shared_ptr<Window> c = FindWindowRecord(child);
    if (c && static_cast<int>(c->id) == nIDDlgItem) return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

// ---- GetDlgCtrlID ----
int GetDlgCtrlID(HWND hWnd) {
  RequireWindowThread("GetDlgCtrlID");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  // Only a child has an identifier; for a window without a parent the answer is 0.
  return window && window->parent ? static_cast<int>(window->id) : 0;
}

// ---- FindWindowExA ----
HWND FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow) {
  RequireWindowThread("FindWindowExA");
  std::shared_ptr<Window> parent = WindowOrError(hWndParent);
  if (!parent) return nullptr;
  // A copy, so the iterators stay valid even if a window procedure run during the text query
  // changes the parent's children.
  const std::vector<HWND> children = parent->children;
  auto at = children.begin();
  if (hWndChildAfter) {
    // The search starts just behind hWndChildAfter, so passing each result back in walks through
    // all matches. A window that is not a direct child ends the search with NULL.
    at = std::find(children.begin(), children.end(), hWndChildAfter);
    if (at == children.end()) return nullptr;
    ++at;
  }
  for (; at != children.end(); ++at) {
    char text[256];
    if (lpszClass && (!GetClassNameA(*at, text, sizeof text) || strcasecmp(text, lpszClass) != 0)) continue;
    // The length returned is ignored on purpose, since 0 is a normal answer for an empty title;
    // only the comparison decides. A null class or title filters nothing.
    if (lpszWindow && (GetWindowTextA(*at, text, sizeof text), strcasecmp(text, lpszWindow) != 0)) continue;
    return *at;
  }
  return nullptr;
}

// ---- EnumChildWindows ----
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  RequireWindowThread("EnumChildWindows");
  std::vector<HWND> windows;
  // The handles are gathered before the first callback, because the callback may create or destroy
  // windows. Those destroyed meanwhile are skipped by the IsWindow test, and new ones are not
  // visited. A null parent gives an empty list and TRUE.
  if (hWndParent) CollectDescendants(hWndParent, windows);
  for (HWND hwnd : windows)
    if (IsWindow(hwnd) && !lpEnumFunc(hwnd, lParam)) return FALSE;
  return TRUE;
}
