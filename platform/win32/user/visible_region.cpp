// Backing surfaces and visible regions, worked out from the window tree on
// each use: trees are small, and nothing then has to be kept in step with
// every move, show and z-order change.
#include "platform/win32/user/visible_region.h"

#include <algorithm>

#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"

namespace {

LONG Width(const RECT &r) { return r.right - r.left; }
LONG Height(const RECT &r) { return r.bottom - r.top; }

// A rectangle given in the client coordinates of `parent` (the screen when
// null), on the surface of the top-level window whose corner is `base`.
RECT OnSurface(HWND parent, RECT r, POINT base) {
  // With the parent's client corner at (110, 130) and the base at (100, 100) the shift is (10,
  // 30), so a left edge of 5 lands at 15.
  POINT origin = ClientOrigin(parent);
  LONG dx = origin.x - base.x, dy = origin.y - base.y;
  return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Looks at the window's own style bit only; hidden ancestors are not considered.
bool Shown(const Window &w) { return (w.style & WS_VISIBLE) != 0; }

}  // namespace

RECT WindowBox(const Window &w) { return RECT{0, 0, Width(w.rect), Height(w.rect)}; }

RECT ClientBox(const Window &w) {
  // Both rectangles share one coordinate system, so their difference is the frame's thickness: a
  // window at left 100 with its client area at 104 gives 4.
  LONG left = w.client.left - w.rect.left, top = w.client.top - w.rect.top;
  return RECT{left, top, left + Width(w.client), top + Height(w.client)};
}

std::shared_ptr<Surface> BackingSurface(Window &top) {
  // An inverted rectangle counts as empty rather than giving a negative size.
  int width = std::max<LONG>(Width(top.rect), 0), height = std::max<LONG>(Height(top.rect), 0);
  // Whoever still holds the old surface keeps it alive through the shared pointer, but after a
  // resize it is no longer the window's. Fetch the surface again for each use.
  if (!top.surface || top.surface->width() != width || top.surface->height() != height)
    top.surface = std::make_shared<Surface>(width, height, SurfaceFormat::Rgb32);
  return top.surface;
}

POINT SurfaceOrigin(HWND hwnd, bool client) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  std::shared_ptr<Window> top = FindWindowRecord(TopLevelWindow(hwnd));
  if (!w || !top) return POINT{0, 0};
  RECT r = OnSurface(w->parent, client ? w->client : w->rect, POINT{top->rect.left, top->rect.top});
  return POINT{r.left, r.top};
}

namespace {
bool paintOnDemand = false;
}  // namespace

void SetPaintOnDemand(bool on) { paintOnDemand = on; }

bool AwaitsExposure(HWND hwnd) {
  if (!paintOnDemand) return false;
  std::shared_ptr<Window> top = FindWindowRecord(TopLevelWindow(hwnd));
  return top && !top->exposed;
}

// Returns a reference, so the same function serves to read the held window and to set it.
HWND &LockedWindow() {
  static HWND locked = nullptr;
  return locked;
}

bool DrawsNow(HWND hwnd) {
  if (!IsWindowVisible(hwnd)) return false;
  // Starts with the window itself and climbs by parent, not by owner, so a lock on an ancestor
  // stops the whole subtree below it.
  for (std::shared_ptr<Window> w = FindWindowRecord(hwnd); w; w = FindWindowRecord(w->parent)) {
    if (w->redrawOff) return false;
    if (w->handle == LockedWindow()) return false;
  }
  return true;
}

Region VisibleRegion(HWND hwnd, bool client) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  std::shared_ptr<Window> top = FindWindowRecord(TopLevelWindow(hwnd));
  if (!w || !top || !DrawsNow(hwnd)) return Region();
  const POINT base{top->rect.left, top->rect.top};
  Region region(OnSurface(w->parent, client ? w->client : w->rect, base));
  region.Intersect(Region(WindowBox(*top)));
  // Climbs from the window to its top-level window. Each step cuts the region to the parent's
  // client area, then removes the siblings that cover x, so an ancestor's WS_CLIPSIBLINGS counts
  // too.
  for (std::shared_ptr<Window> x = w; x->parent;) {
    std::shared_ptr<Window> parent = FindWindowRecord(x->parent);
    if (!parent) break;
    // The parent's client rectangle is in its own parent's coordinates, hence parent->parent here
    // but parent->handle for the siblings below.
    region.Intersect(Region(OnSurface(parent->parent, parent->client, base)));
    if (x->style & WS_CLIPSIBLINGS) {
      for (HWND sibling : parent->children) {
        // The list runs from the top down, so only the siblings listed before x cover it.
        if (sibling == x->handle) break;
        std::shared_ptr<Window> s = FindWindowRecord(sibling);
        if (s && Shown(*s) && !(s->exStyle & WS_EX_TRANSPARENT))
          region.Subtract(Region(OnSurface(parent->handle, s->rect, base)));
      }
    }
    x = parent;
  }
  if (w->style & WS_CLIPCHILDREN) {
    // Every child lies above its parent's own pixels, so the order in the list does not matter
    // here.
    for (HWND child : w->children) {
      std::shared_ptr<Window> c = FindWindowRecord(child);
      if (c && Shown(*c) && !(c->exStyle & WS_EX_TRANSPARENT))
        region.Subtract(Region(OnSurface(w->handle, c->rect, base)));
    }
  }
  return region;
}
