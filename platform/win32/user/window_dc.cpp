// The window DCs handed out: which window each belongs to, and whether it is
// the window's private DC. Each use aims the DC at the window's place on its
// top-level window's surface as it is at that moment.
#include "platform/win32/user/window_dc.h"

#include <map>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/window_surface.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/visible_region.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

struct HandedOut {
  HWND hwnd;
  bool isPrivate;
};

std::map<HDC, HandedOut> &DCs() {
  static std::map<HDC, HandedOut> dcs;
  return dcs;
}

bool HasPrivateDC(const Window &w) { return w.windowClass && (w.windowClass->style & (CS_OWNDC | CS_CLASSDC)); }

}  // namespace

HDC WindowDC(HWND hwnd, bool whole, const Region *limit) {
  std::shared_ptr<Window> w = WindowOrError(hwnd);
  std::shared_ptr<Window> top = FindWindowRecord(TopLevelWindow(hwnd));
  if (!w || !top) return nullptr;
  ExposeForDrawing(hwnd);
  std::shared_ptr<Surface> surface = BackingSurface(*top);
  POINT origin = SurfaceOrigin(hwnd, !whole);
  Region allowed = VisibleRegion(hwnd, !whole);
  if (limit) {
    // The limit is in window coordinates; the window's corner is where the
    // whole rectangle starts on the surface.
    POINT corner = SurfaceOrigin(hwnd, false);
    Region onSurface = *limit;
    onSurface.Offset(corner.x, corner.y);
    allowed.Intersect(onSurface);
  }
  if (!whole && HasPrivateDC(*w)) {
    HDC dc = static_cast<HDC>(w->privateDc);
    if (dc && RetargetSurfaceDC(dc, surface, origin, allowed)) return dc;
    dc = CreateSurfaceDC(surface, origin, allowed);
    w->privateDc = dc;
    DCs()[dc] = HandedOut{hwnd, true};
    return dc;
  }
  HDC dc = CreateSurfaceDC(surface, origin, allowed);
  if (dc) DCs()[dc] = HandedOut{hwnd, false};
  return dc;
}

void ForgetWindowDCs(HWND hwnd) {
  for (auto it = DCs().begin(); it != DCs().end();) {
    if (it->second.hwnd != hwnd) {
      ++it;
      continue;
    }
    // A common DC still held keeps drawing into the surface it had, which no
    // window shows any more; the caller's ReleaseDC then deletes it.
    if (it->second.isPrivate) {
      DeleteDC(it->first);
      it = DCs().erase(it);
    } else {
      it->second.hwnd = nullptr;
      ++it;
    }
  }
}

// ---- GetDC ----
HDC GetDC(HWND hWnd) {
  RequireWindowThread("GetDC");
  if (!hWnd) {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    if (dc) DCs()[dc] = HandedOut{nullptr, false};
    return dc;
  }
  return WindowDC(hWnd, false, nullptr);
}

// ---- GetWindowDC ----
HDC GetWindowDC(HWND hWnd) {
  RequireWindowThread("GetWindowDC");
  if (!hWnd) return GetDC(nullptr);
  return WindowDC(hWnd, true, nullptr);
}

// ---- ReleaseDC ----
int ReleaseDC(HWND hWnd, HDC hDC) {
  RequireWindowThread("ReleaseDC");
  auto it = DCs().find(hDC);
  if (it == DCs().end() || (hWnd && it->second.hwnd && it->second.hwnd != hWnd)) return 0;
  if (it->second.isPrivate) return 1;
  DCs().erase(it);
  DeleteDC(hDC);
  return 1;
}

// ---- WindowFromDC ----
HWND WindowFromDC(HDC hDC) {
  RequireWindowThread("WindowFromDC");
  auto it = DCs().find(hDC);
  return it == DCs().end() ? nullptr : it->second.hwnd;
}
