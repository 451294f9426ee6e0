// The line on its form's surface: no window of its own, but a place among
// the form's controls ahead of the windowed kinds, a rectangle its form
// paints again whenever the line changes, and the drawing the form asks for
// when it paints its background.
#include <algorithm>

#include "forms/control_container.h"
#include "forms/control_window_host.h"
#include "forms/line_control.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "script/vm/color_names.h"

namespace {

// The zoom's extents are whole numbers: both sides are taken this many
// times over.
constexpr int kLineZoomScale = 1000;

// How far around its rectangle a line is painted again: enough for the
// white line under it and for the pen's width.
RECT LineRepaintRect(RECT rect, int32_t penWidth) {
  const int32_t margin = std::max<int32_t>(2, penWidth);
  InflateRect(&rect, margin, margin);
  return rect;
}

void InvalidateLinePlace(HWND host, const RECT &rect, int32_t penWidth) {
  if (!host) return;
  const RECT place = LineRepaintRect(rect, penWidth);
  InvalidateRect(host, &place, TRUE);
}

}  // namespace

COrvikLine::~COrvikLine() {
  // The form paints again without the line.
  if (HWND host = HostWindow()) InvalidateRect(host, nullptr, TRUE);
}

HWND COrvikLine::HostWindow() {
  IControlWindowHost *host = WindowHost();
  return host ? host->GetOwnerWnd() : nullptr;
}

void COrvikLine::CreateControlWindow() {
  HWND host = HostWindow();
  IControlContainer *container = Container();
  if (!host || !container) return;
  if (!m_shown) {
    // Lines and shapes lead the list, so the form draws them first and the
    // windowed controls lie over them.
    const int32_t self = container->FindControlIndex(this);
    int32_t firstOther = -1;
    for (int32_t i = 0; i < container->GetControlCount() && firstOther < 0; ++i) {
      const int32_t kind = container->GetControl(i)->Kind();
      if (kind != kControlLine && kind != kControlShape) firstOther = i;
    }
    if (firstOther >= 0 && self > firstOther) container->MoveControlOrder(self, firstOther);
  }
  m_shown = true;
  InvalidateRect(host, nullptr, TRUE);
}

void COrvikLine::Refresh() {
  HWND host = HostWindow();
  if (!host) return;
  PixelRectFromEnds();
  InvalidateLinePlace(host, PixelRect(), m_size);
}

void COrvikLine::EndsChanged() {
  HWND host = m_shown ? HostWindow() : nullptr;
  // Where the line was is painted again as well as where it goes.
  if (host) InvalidateLinePlace(host, PixelRect(), m_size);
  PixelRectFromEnds();
  if (host) Refresh();
}

HPEN COrvikLine::CreateLinePen(int32_t width) {
  COLORREF foreground = 0, background = 0;
  ParseColorText(Color(nullptr, 0), &foreground, &background);
  // Only a thin pen shows a style.
  return CreatePen(m_size < 2 ? m_pen : PS_SOLID, width, foreground);
}

void COrvikLine::DrawRule(HDC dc, HPEN pen, int32_t y, int32_t from, int32_t to) {
  HGDIOBJ previous = SelectObject(dc, pen);
  MoveToEx(dc, from, y, nullptr);
  LineTo(dc, to, y);
  SelectObject(dc, previous);
}

void COrvikLine::Paint(HDC dc, int mode) {
  IControlContainer *container = Container();
  if (!m_shown) return;
  if (container && container->IsContainerRunning() && !HasFlag(kControlVisible)) return;
  HPEN pen = CreateLinePen(m_size);
  const bool onForm = HostWindow() != nullptr;
  int saved = 0;
  // A zoom without a scale leaves the form's pixels as they are.
  if (mode == kLinePaintZoomed && container && ZoomX() > 0 && ZoomY() > 0) {
    // The form's pixels scaled to the zoom's device pixels per form unit.
    saved = SaveDC(dc);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, kLineZoomScale, kLineZoomScale, nullptr);
    SetViewportExtEx(dc, static_cast<int>(ZoomX() * container->PixelsToUnitsX(1) * kLineZoomScale + 0.5L),
                     static_cast<int>(ZoomY() * container->PixelsToUnitsY(1) * kLineZoomScale + 0.5L), nullptr);
  }
  int32_t y, from, to;
  if (onForm) {
    PixelRectFromEnds();
    const RECT &rect = PixelRect();
    y = rect.top, from = rect.left, to = rect.right;
  } else {
    y = static_cast<int32_t>(m_top);
    from = static_cast<int32_t>(std::min(m_left, m_right));
    to = static_cast<int32_t>(std::max(m_left, m_right));
  }
  DrawRule(dc, pen, y, from, to);
  if (onForm) {
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    DrawRule(dc, white, y + 1, from, to);
    DeleteObject(white);
  }
  if (saved) RestoreDC(dc, saved);
  DeleteObject(pen);
}
