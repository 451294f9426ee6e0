// The drawing layer's side of window painting: display DCs that draw on a
// top-level window's backing surface, placed at a window's corner and kept to
// the pixels the window manager says the window may touch, and the pixel move
// that scrolling is made of.
#pragma once

#include <memory>

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/gdi/region.h"
#include "platform/win32/gdi/surface.h"

// A display DC drawing on `surface`, its device point (0, 0) at `origin` of
// the surface, never outside `allowed` (surface pixels).
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const Region &allowed);
// Points a DC made by CreateSurfaceDC at a surface anew (a window's private
// DC on its next use): the application clip goes, the rest of its state stays.
BOOL RetargetSurfaceDC(HDC hdc, std::shared_ptr<Surface> surface, POINT origin, const Region &allowed);
// Moves the pixels of `scroll` by (dx, dy), all in the DC's device
// coordinates. Only pixels the DC may touch are read or written; the moved
// pixels land only inside `scroll` and `clip`. `uncovered` receives what of
// scroll and clip (and the DC's drawable area) no moved pixel reached: the
// band the caller has to repaint. FALSE for a DC that does not draw.
BOOL ScrollDevicePixels(HDC hdc, int dx, int dy, const RECT &scroll, const RECT &clip, Region *uncovered);
