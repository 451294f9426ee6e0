// Where a window's drawing lands: the backing surface of its top-level window,
// the window's corner on that surface, and the pixels it may touch there (its
// visible region). A child is kept inside its ancestors' client areas; a
// window with WS_CLIPSIBLINGS (or below an ancestor with it) leaves out the
// siblings above it, and one with WS_CLIPCHILDREN its children; a
// WS_EX_TRANSPARENT window is left out of neither, as it is painted over them.
#pragma once

#include <memory>

#include "platform/win32/gdi/region.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/window_record.h"

// A window's whole rectangle and its client area in window coordinates.
RECT WindowBox(const Window &window);
RECT ClientBox(const Window &window);
// A top-level window's backing surface, made (or made anew, blank) when its
// window rectangle's size changed.
std::shared_ptr<Surface> BackingSurface(Window &topLevel);
// The corner of a window's client area (or of its whole rectangle) on its
// top-level window's surface.
POINT SurfaceOrigin(HWND hwnd, bool client);
// Whether the window's drawing reaches its surface now: it and its ancestors
// are visible, none has WM_SETREDRAW FALSE, and no LockWindowUpdate holds
// its tree.
bool DrawsNow(HWND hwnd);
// Whether the window's tree has not been asked for its pixels yet while
// painting on demand (SetPaintOnDemand in paint.h).
bool AwaitsExposure(HWND hwnd);
// The pixels of the surface the window's client area (or whole rectangle)
// may touch; empty when it does not draw now.
Region VisibleRegion(HWND hwnd, bool client);
// The window LockWindowUpdate holds, or null.
HWND &LockedWindow();
