// DrawEdge and DrawFrameControl in our classic look: bevels of light,
// highlight, shadow and dark shadow around a face of light grey. The colours
// are the classic scheme's; the window manager's system colours use the same.
#include <algorithm>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/gdi/raster.h"

namespace {

constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kLight = RGB(223, 223, 223);
constexpr COLORREF kHighlight = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kDarkShadow = RGB(0, 0, 0);
constexpr COLORREF kWindow = RGB(255, 255, 255);

// Fills logical rectangles with one colour, ignoring the DC's brush and ROP2.
class SolidFiller {
 public:
  explicit SolidFiller(DeviceContext &dc) : dc_(dc), painter_(*dc.Target(), dc.Clip(), 0xF0) {}
  void Fill(const RECT &logical, COLORREF color) {
    painter_.FillSolid(RectToDevice(dc_.state, logical), DevicePixel(dc_, color));
  }
  // One line of a bevel: the top and left sides in one colour, the bottom
  // and right in another, each one unit thick, as the flags ask.
  void Bevel(RECT &r, COLORREF topLeft, COLORREF bottomRight, UINT flags) {
    if (flags & BF_TOP) Fill(RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
    if (flags & BF_LEFT) Fill(RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    if (flags & BF_BOTTOM) Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    if (flags & BF_RIGHT) Fill(RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_BOTTOM) --r.bottom;
    if (flags & BF_RIGHT) --r.right;
  }

 private:
  DeviceContext &dc_;
  Painter painter_;
};

void Edge(SolidFiller &filler, RECT &r, UINT edge, UINT flags) {
  if (flags & (BF_FLAT | BF_MONO)) {
    COLORREF outer = (flags & BF_MONO) ? kDarkShadow : kShadow;
    if (edge & BDR_OUTER) filler.Bevel(r, outer, outer, flags);
    if (edge & BDR_INNER) {
      COLORREF inner = (flags & BF_MONO) ? kWindow : kFace;
      filler.Bevel(r, inner, inner, flags);
    }
    return;
  }
  // A soft edge (push buttons) trades the two lighter, and the two darker,
  // top-left colours between its outer and inner lines: white outside then
  // light grey on a raised button, black outside then grey on a sunken one.
  const bool soft = (flags & BF_SOFT) != 0;
  if (edge & BDR_RAISEDOUTER) filler.Bevel(r, soft ? kHighlight : kLight, kDarkShadow, flags);
  else if (edge & BDR_SUNKENOUTER) filler.Bevel(r, soft ? kDarkShadow : kShadow, kHighlight, flags);
  if (edge & BDR_RAISEDINNER) filler.Bevel(r, soft ? kLight : kHighlight, kShadow, flags);
  else if (edge & BDR_SUNKENINNER) filler.Bevel(r, soft ? kShadow : kDarkShadow, kLight, flags);
}

// The check mark of a check box: a seven-unit tick inside a 13-unit box.
void CheckMark(SolidFiller &filler, const RECT &box, COLORREF color) {
  static const int kTick[7][2] = {{3, 7}, {4, 8}, {5, 9}, {6, 8}, {7, 7}, {8, 6}, {9, 5}};
  for (const auto &p : kTick)
    filler.Fill(RECT{box.left + p[0], box.top + p[1] - 2, box.left + p[0] + 1, box.top + p[1] + 1}, color);
}

}  // namespace

// ---- DrawEdge ----
BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc || !rect) return FALSE;
  DrawingScope scope(*dc);
  SolidFiller filler(*dc);
  RECT r = *rect;
  Edge(filler, r, edge, flags);
  if (flags & BF_MIDDLE) filler.Fill(r, (flags & BF_MONO) ? kWindow : kFace);
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

// ---- DrawFrameControl ----
// Buttons only: the push button, the check box and the radio button.
BOOL DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc || !rect || type != DFC_BUTTON) return FALSE;
  DrawingScope scope(*dc);
  SolidFiller filler(*dc);
  RECT r = *rect;
  COLORREF mark = (state & DFCS_INACTIVE) ? kShadow : kDarkShadow;
  if (state & DFCS_BUTTONPUSH) {
    UINT edge = (state & (DFCS_PUSHED | DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED;
    Edge(filler, r, edge, BF_RECT | BF_SOFT | (state & (DFCS_FLAT | DFCS_MONO) ? BF_FLAT : 0));
    filler.Fill(r, kFace);
    return TRUE;
  }
  // Check and radio boxes are 13 units square, centred vertically.
  int size = std::min<LONG>(13, std::min(r.right - r.left, r.bottom - r.top));
  RECT box{r.left, r.top + (r.bottom - r.top - size) / 2, r.left + size, r.top + (r.bottom - r.top - size) / 2 + size};
  COLORREF inside = (state & (DFCS_PUSHED | DFCS_INACTIVE)) ? kFace : kWindow;
  if ((state & 0x1F) == DFCS_BUTTONRADIO) {
    // A round box drawn pixel by pixel: two sunken rims as a check box's
    // edge has (grey over white outside, black over light grey inside), the
    // inside, and the dot.
    const int radius = size / 2, cx = box.left + radius, cy = box.top + radius;
    const int outer = radius * radius + radius / 2, middle = (radius - 1) * (radius - 1) + (radius - 1) / 2,
              innermost = (radius - 2) * (radius - 2) + (radius - 2) / 2;
    for (int y = -radius; y <= radius; ++y)
      for (int x = -radius; x <= radius; ++x) {
        const int d = x * x + y * y;
        if (d > outer) continue;
        const bool upperLeft = x + y < 0 || (x + y == 0 && x < 0);
        COLORREF color = inside;
        if (d > middle)
          color = upperLeft ? kShadow : kHighlight;
        else if (d > innermost)
          color = upperLeft ? kDarkShadow : kLight;
        if ((state & DFCS_CHECKED) && d <= 2) color = mark;
        filler.Fill(RECT{cx + x, cy + y, cx + x + 1, cy + y + 1}, color);
      }
    return TRUE;
  }
  RECT inner = box;
  Edge(filler, inner, EDGE_SUNKEN, BF_RECT | (state & (DFCS_FLAT | DFCS_MONO) ? BF_FLAT : 0));
  filler.Fill(inner, inside);
  if (state & DFCS_CHECKED) CheckMark(filler, box, mark);
  return TRUE;
}
