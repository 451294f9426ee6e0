// The records behind window classes and window handles, and the table that
// turns an HWND into its record. Private to the window manager: callers only
// ever see handles. A handle is (generation << 17) | ((slot + 1) << 1): never
// 0, always even (so never HWND_BROADCAST 0xFFFF), below 2^31 so it fits the
// signed 32-bit fields the system keeps window handles in, and a slot's
// generation changes when its window goes, so a stale handle is not live.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/gdi/region.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/user_types.h"

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC procedure = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  // The class menu: a resource number (MAKEINTRESOURCE form) or a copy of
  // the resource name; MenuName gives it back in the caller's form.
  LPCSTR menuId = nullptr;
  std::optional<std::string> menuName;
  int windowExtraBytes = 0;
  std::vector<BYTE> extraBytes;
  // Live windows of the class: a class with windows cannot be unregistered.
  int windows = 0;
};

// One scroll bar's numbers, as SetScrollInfo leaves them. A window made with
// WS_VSCROLL or WS_HSCROLL starts with the range 0 to 100.
struct ScrollBarState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;  // where a thumb drag has the thumb, while one runs
  bool tracking = false;
  UINT disabledArrows = 0;  // ESB_DISABLE_ bits
};

// The class menu as WNDCLASSA::lpszMenuName gives it: null, a resource number,
// or the class's own copy of the name.
LPCSTR MenuName(const WindowClass &windowClass);

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> windowClass;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // child windows only
  HWND owner = nullptr;   // top-level windows only
  std::vector<HWND> children;  // sibling order, top first; new children go last
  WNDPROC procedure = nullptr;
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;  // the child identifier, or the menu of a top-level window
  LONG_PTR userData = 0;
  std::vector<BYTE> extraBytes;
  std::string text;  // CP1252, as WM_SETTEXT left it
  // Properties in the order they were set: a name (kept as given, matched
  // without regard to case) or an atom, and the value.
  struct Property {
    std::string name;
    ATOM atom;
    HANDLE value;
  };
  std::vector<Property> properties;
  // The window rectangle and the client area inside it, both in the parent's
  // client coordinates (screen coordinates for a top-level window).
  RECT rect{};
  RECT client{};
  // Where the window goes when restored, and its minimised and maximised
  // places, as GetWindowPlacement reports them.
  RECT normalRect{};
  POINT minPosition{-1, -1};
  POINT maxPosition{-1, -1};
  // Alive until DestroyWindow starts on it; Destroying while WM_DESTROY goes
  // round its tree; Freeing once its WM_NCDESTROY is on the way. A second
  // DestroyWindow on a window that is no longer Alive has nothing left to do.
  enum class Stage { Alive, Destroying, Freeing } stage = Stage::Alive;
  // Painting: what needs repainting, in window coordinates (the window
  // rectangle's corner is (0, 0)), so that a frame can be invalid too;
  // whether WM_ERASEBKGND is owed; a WM_PAINT asked for with nothing invalid;
  // WM_SETREDRAW FALSE in force.
  Region update;
  bool erase = false;
  bool internalPaint = false;
  bool redrawOff = false;
  bool captionActive = false;  // as the last WM_NCACTIVATE said
  // Painting on demand: a top-level window whose tree has been asked for its
  // pixels. Until then its tree's paints wait, and each window keeps what
  // painting at once would have painted by now (and whether it would have
  // erased), which validating cannot take away.
  bool exposed = false;
  Region deferred;
  bool deferredErase = false;
  // A top-level window's backing surface, the size of its window rectangle.
  std::shared_ptr<Surface> surface;
  // The DC of a CS_OWNDC or CS_CLASSDC window, made on first use.
  void *privateDc = nullptr;
  ScrollBarState scroll[2];  // SB_HORZ, SB_VERT
  HMENU systemMenu = nullptr;  // the window's own copy, made by GetSystemMenu
};

// Enters a window into the table and returns its new handle; NULL with
// ERROR_NOT_ENOUGH_MEMORY when the table is full.
HWND InsertWindow(std::shared_ptr<Window> window);
// Takes a window out of the table; its handle is stale from then on, while
// the record lives on as long as a caller still holds it.
void RemoveWindow(HWND hwnd);
// The record of a live window, or null. Sets no error.
std::shared_ptr<Window> FindWindowRecord(HWND hwnd);
// The record of a live window, or null with ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<Window> WindowOrError(HWND hwnd);
// Whether the handle names a live window. Safe from any thread.
bool IsLiveWindow(HWND hwnd);
// The handles of all live windows, in no particular order.
std::vector<HWND> LiveWindows();
// The top-level windows in z-order, top first: the topmost band, then the
// rest. Only the window thread touches it.
std::vector<HWND> &TopLevelWindows();
// The list a window is kept in among its siblings: its parent's children, or
// the top-level windows.
std::vector<HWND> &SiblingList(const Window &window);
// The top-level window a window belongs to (itself when it is top-level), or
// null for a handle that is not live.
HWND TopLevelWindow(HWND hwnd);
// Whether `ancestor` is the parent, grandparent ... of `hwnd`.
bool IsDescendant(HWND ancestor, HWND hwnd);

// Reads or replaces the pointer-sized value at a byte offset of a window's or
// class's extra bytes, giving the previous value. The value must lie wholly
// inside them; otherwise FALSE with ERROR_INVALID_INDEX.
bool ReadExtraBytes(const std::vector<BYTE> &bytes, int offset, LONG_PTR *value);
bool ExchangeExtraBytes(std::vector<BYTE> &bytes, int offset, LONG_PTR value, LONG_PTR *previous);
