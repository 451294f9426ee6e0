// Mapping modes, origins and extents, and the conversions between logical
// and device points. MM_TEXT keeps extents 1:1; the metric modes fix them from
// the screen's size; MM_ISOTROPIC keeps one unit the same on both axes.
#include "platform/win32/gdi/mapping.h"

#include <cstdlib>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/metafile/recorder.h"

namespace {

bool FixedExtents(int mode) { return mode != MM_ANISOTROPIC && mode != MM_ISOTROPIC; }

// The extents a fixed mode implies on the virtual screen; y grows upwards
// in every mode but MM_TEXT.
void SetFixedExtents(HDC hdc, DcState &state) {
  int resX = GetDeviceCaps(hdc, HORZRES), resY = GetDeviceCaps(hdc, VERTRES);
  int mmX = GetDeviceCaps(hdc, HORZSIZE), mmY = GetDeviceCaps(hdc, VERTSIZE);
  int dpiX = GetDeviceCaps(hdc, LOGPIXELSX), dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
  // Default for the modes sized by the whole screen; the negative height makes y grow upwards, and
  // MM_TEXT and MM_TWIPS replace it below.
  state.viewportExt = SIZE{resX, -resY};
  switch (state.mapMode) {
    case MM_TEXT: state.windowExt = SIZE{1, 1}; state.viewportExt = SIZE{1, 1}; break;
    case MM_LOMETRIC: state.windowExt = SIZE{mmX * 10, mmY * 10}; break;
    case MM_HIMETRIC: state.windowExt = SIZE{mmX * 100, mmY * 100}; break;
    // Pixels over dots per inch give inches, and multiplying first keeps the fraction that integer
    // division would drop: 1280 pixels at 96 dpi make 1333 hundredths, not 1300.
    case MM_LOENGLISH: state.windowExt = SIZE{resX * 100 / dpiX, resY * 100 / dpiY}; break;
    case MM_HIENGLISH: state.windowExt = SIZE{resX * 1000 / dpiX, resY * 1000 / dpiY}; break;
    case MM_TWIPS: state.windowExt = SIZE{1440, 1440}; state.viewportExt = SIZE{dpiX, -dpiY}; break;
  }
}

// Shrinks the larger viewport extent so that a logical unit spans the same
// number of pixels on both axes, keeping each extent's sign.
void KeepIsotropic(DcState &state) {
  long wx = std::labs(state.windowExt.cx), wy = std::labs(state.windowExt.cy);
  long vx = std::labs(state.viewportExt.cx), vy = std::labs(state.viewportExt.cy);
  // Compares pixels per unit, vx / wx against vy / wy, by cross-multiplying, so no fraction is
  // lost. A viewport of 200 by 400 over a window of 100 by 100 has the smaller scale on x, so cy
  // becomes 200 * 100 / 100 = 200.
  if (vx * wy < vy * wx) {
    long newVy = MulDivRound(vx, wy, wx);
    state.viewportExt.cy = state.viewportExt.cy < 0 ? -newVy : newVy;
  } else {
    long newVx = MulDivRound(vy, wx, wy);
    state.viewportExt.cx = state.viewportExt.cx < 0 ? -newVx : newVx;
  }
}

// Returns what change returns, or FALSE when the handle finds no DC; nothing is recorded, which
// suits the getters and point conversions.
template <class Change>
BOOL ChangeState(HDC hdc, Change change) {
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return FALSE;
  return change(dc->state);
}

// As ChangeState; a metafile DC records the origin that results (an offset
// becomes the origin it sets) or the extent asked for, which a player's
// anisotropic DC takes even where the recording DC's mode kept its own.
template <class Change, class Result>
BOOL ChangeRecorded(HDC hdc, MetaCall call, Change change, Result result) {
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  // A change that returns FALSE ends here, so a refused call leaves nothing in the metafile.
  if (!dc || !change(dc->state)) return FALSE;
  if (dc->recorder) {
    auto [x, y] = result(dc->state);
    dc->recorder->Call(*dc, call, {static_cast<int32_t>(x), static_cast<int32_t>(y)});
  }
  return TRUE;
}

}  // namespace

long MulDivRound(long a, long b, long c) {
  long long num = static_cast<long long>(a) * b, den = c;
  if (den < 0) num = -num, den = -den;
  // Adding half the divisor before a truncating division rounds to nearest; negatives are negated
  // first so they mirror the positives. For -15 * 96 / 1440, num is -1440 and the result is
  // -((2880 + 1440) / 2880) = -1.
  return static_cast<long>(num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den)));
}

namespace {

// Logical to device and back, device points counted from the DC's own corner.
POINT LogicalToDevice(const DcState &s, POINT p) {
  // The window origin comes off in logical units before scaling, the viewport origin goes on in
  // pixels after. With window origin 1440, viewport origin 11 and 96 pixels to 1440 units, 2880
  // becomes 1440 * 96 / 1440 + 11 = 107.
  return POINT{static_cast<LONG>(MulDivRound(p.x - s.windowOrg.x, s.viewportExt.cx, s.windowExt.cx) + s.viewportOrg.x),
               static_cast<LONG>(MulDivRound(p.y - s.windowOrg.y, s.viewportExt.cy, s.windowExt.cy) + s.viewportOrg.y)};
}

// Undoes the same steps in reverse with the extents swapped, so here the viewport extent is the
// divisor. Where several logical units share a pixel, the way back yields only one of them.
POINT DeviceToLogical(const DcState &s, POINT p) {
  return POINT{static_cast<LONG>(MulDivRound(p.x - s.viewportOrg.x, s.windowExt.cx, s.viewportExt.cx) + s.windowOrg.x),
               static_cast<LONG>(MulDivRound(p.y - s.viewportOrg.y, s.windowExt.cy, s.viewportExt.cy) + s.windowOrg.y)};
}

}  // namespace

POINT ToDevice(const DcState &s, POINT p) {
  POINT device = LogicalToDevice(s, p);
  return POINT{device.x + s.surfaceOrigin.x, device.y + s.surfaceOrigin.y};
}

POINT ToLogical(const DcState &s, POINT p) {
  return DeviceToLogical(s, POINT{p.x - s.surfaceOrigin.x, p.y - s.surfaceOrigin.y});
}

// Corners are mapped first and ordered after, since a negative y extent turns top and bottom over:
// in MM_TWIPS at 96 dpi with zero origins, 0 and 1440 become 0 and -96.
RECT RectToDevice(const DcState &state, const RECT &logical) {
  POINT a = ToDevice(state, POINT{logical.left, logical.top});
  POINT b = ToDevice(state, POINT{logical.right, logical.bottom});
  return NormalizedRect(RECT{a.x, a.y, b.x, b.y});
}

// Origins play no part in a length, and the sign is dropped. A narrow width can round to 0: 5
// twips at 96 dpi are a third of a pixel.
int WidthToDevice(const DcState &s, int width) {
  return static_cast<int>(std::labs(MulDivRound(width, s.viewportExt.cx, s.windowExt.cx)));
}

// Only the extents lose their sign; that of height survives, so -240 twips at 96 dpi give -16.
int HeightToDevice(const DcState &s, int height) {
  return static_cast<int>(MulDivRound(height, std::labs(s.viewportExt.cy), std::labs(s.windowExt.cy)));
}

// ---- SetMapMode ----
int SetMapMode(HDC hdc, int mode) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int previous = dc->state.mapMode;
  // Recorded before the early return, so selecting the current mode again still reaches the
  // metafile.
  if (dc->recorder) dc->recorder->Call(*dc, MetaCall::SetMapMode, {mode});
  if (mode == previous) return previous;
  // Stored before the extents are worked out, because SetFixedExtents picks them by mapMode. A
  // change to MM_ANISOTROPIC keeps the extents in force.
  dc->state.mapMode = mode;
  if (FixedExtents(mode)) {
    SetFixedExtents(hdc, dc->state);
  } else if (mode == MM_ISOTROPIC && FixedExtents(previous)) {
    // A switch from a fixed mode starts from the metric units, as on Windows.
    dc->state.mapMode = MM_LOMETRIC;
    SetFixedExtents(hdc, dc->state);
    // MM_LOMETRIC was set only to steer SetFixedExtents; the mode asked for goes back.
    dc->state.mapMode = mode;
    KeepIsotropic(dc->state);
  }
  return previous;
}

// ---- GetMapMode ----
int GetMapMode(HDC hdc) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  return dc ? dc->state.mapMode : 0;
}

// ---- SetWindowOrgEx ----
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
  RequireDrawingThread();
  return ChangeRecorded(
      hdc, MetaCall::SetWindowOrg,
      [&](DcState &s) {
        if (previous) *previous = s.windowOrg;
        s.windowOrg = POINT{x, y};
        return TRUE;
      },
      [](const DcState &s) { return std::pair(s.windowOrg.x, s.windowOrg.y); });
}

// ---- OffsetWindowOrgEx ----
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT previous) {
  RequireDrawingThread();
  return ChangeRecorded(
      hdc, MetaCall::SetWindowOrg,
      [&](DcState &s) {
        if (previous) *previous = s.windowOrg;
        s.windowOrg.x += dx;
        s.windowOrg.y += dy;
        return TRUE;
      },
      [](const DcState &s) { return std::pair(s.windowOrg.x, s.windowOrg.y); });
}

// ---- SetViewportOrgEx ----
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
  RequireDrawingThread();
  return ChangeRecorded(
      hdc, MetaCall::SetViewportOrg,
      [&](DcState &s) {
        if (previous) *previous = s.viewportOrg;
        s.viewportOrg = POINT{x, y};
        return TRUE;
      },
      [](const DcState &s) { return std::pair(s.viewportOrg.x, s.viewportOrg.y); });
}

// ---- OffsetViewportOrgEx ----
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous) {
  RequireDrawingThread();
  return ChangeRecorded(
      hdc, MetaCall::SetViewportOrg,
      [&](DcState &s) {
        if (previous) *previous = s.viewportOrg;
        s.viewportOrg.x += dx;
        s.viewportOrg.y += dy;
        return TRUE;
      },
      [](const DcState &s) { return std::pair(s.viewportOrg.x, s.viewportOrg.y); });
}

// ---- SetWindowExtEx ----
// Extents are fixed outside the two scalable modes; a zero extent is refused.
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE previous) {
  RequireDrawingThread();
  return ChangeRecorded(
      hdc, MetaCall::SetWindowExt,
      [&](DcState &s) {
        // Filled before the checks, so the caller gets the old extent even when the call is
        // refused.
        if (previous) *previous = s.windowExt;
        // Returning TRUE leaves the extent alone yet still lets the request be recorded.
        if (FixedExtents(s.mapMode)) return TRUE;
        // Extents serve as divisors in the conversions, hence no zero.
        if (x == 0 || y == 0) return FALSE;
        s.windowExt = SIZE{x, y};
        if (s.mapMode == MM_ISOTROPIC) KeepIsotropic(s);
        return TRUE;
      },
      [&](const DcState &) { return std::pair(x, y); });
}

// ---- SetViewportExtEx ----
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE previous) {
  RequireDrawingThread();
  return ChangeRecorded(
      hdc, MetaCall::SetViewportExt,
      [&](DcState &s) {
        if (previous) *previous = s.viewportExt;
        if (FixedExtents(s.mapMode)) return TRUE;
        if (x == 0 || y == 0) return FALSE;
        s.viewportExt = SIZE{x, y};
        // The stored extent can therefore differ from the one asked for: 400 by 200 over a window
        // of 100 by 100 is kept as 200 by 200.
        if (s.mapMode == MM_ISOTROPIC) KeepIsotropic(s);
        return TRUE;
      },
      [&](const DcState &) { return std::pair(x, y); });
}

// ---- GetWindowOrgEx, GetWindowExtEx, GetViewportOrgEx, GetViewportExtEx ----
BOOL GetWindowOrgEx(HDC hdc, LPPOINT point) {
  RequireDrawingThread();
  // ChangeState serves here as a plain handle lookup; a null pointer yields FALSE without a write.
  return ChangeState(hdc, [&](DcState &s) { return point ? (*point = s.windowOrg, TRUE) : FALSE; });
}
BOOL GetWindowExtEx(HDC hdc, LPSIZE size) {
  RequireDrawingThread();
  return ChangeState(hdc, [&](DcState &s) { return size ? (*size = s.windowExt, TRUE) : FALSE; });
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT point) {
  RequireDrawingThread();
  return ChangeState(hdc, [&](DcState &s) { return point ? (*point = s.viewportOrg, TRUE) : FALSE; });
}
BOOL GetViewportExtEx(HDC hdc, LPSIZE size) {
  RequireDrawingThread();
  return ChangeState(hdc, [&](DcState &s) { return size ? (*size = s.viewportExt, TRUE) : FALSE; });
}

// ---- LPtoDP ----
BOOL LPtoDP(HDC hdc, LPPOINT points, int count) {
  RequireDrawingThread();
  return ChangeState(hdc, [&](DcState &s) {
    // Converts in place; a count of zero or less touches nothing and still returns TRUE.
    for (int i = 0; i < count; ++i) points[i] = LogicalToDevice(s, points[i]);
    return TRUE;
  });
}

// ---- DPtoLP ----
BOOL DPtoLP(HDC hdc, LPPOINT points, int count) {
  RequireDrawingThread();
  return ChangeState(hdc, [&](DcState &s) {
    for (int i = 0; i < count; ++i) points[i] = DeviceToLogical(s, points[i]);
    return TRUE;
  });
}
