// The form's surface behind its control windows: its colour, the
// background picture stretched over the whole scrollable area (drawn once
// into a bitmap kept until the size, the colour or the picture changes),
// and the lines and shapes of the current page, which have no windows and
// are drawn by the form.
#include <algorithm>

#include "forms/panel_object.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window_geometry.h"
#include "script/vm/color_names.h"
#include "server/form_aggregate.h"
#include "server/form_brushes.h"
#include "server/form_window.h"

void CDefWind::PaintCells(CDC *dc, HFONT, const RECT &, const RECT &update, int32_t, int32_t) {
  PaintFormSurface(*dc, update);
  PaintContainer(*dc);
}

void CDefWind::PaintFormSurface(HDC dc, const RECT &region) {
  ::FillRect(dc, &region, GetCachedSolidBrush(BackgroundColor()));
}

void CDefWind::PaintContainer(HDC dc) {
  m_aggregate->PaintBackground(dc);
  const COLORREF background = BackgroundColor();
  RECT clip{};
  ::GetClipBox(dc, &clip);
  for (int32_t i = 0; i < GetControlCount(); ++i) {
    COrvikPanelObject *control = GetControl(i);
    if (!control || (control->Kind() != kControlLine && control->Kind() != kControlShape)) continue;
    if (!control->IsOnCurrentPage()) continue;
    control->SetPaintInfo(&clip, GetCharWidth(), GetRowHeight());
    ::SetBkColor(dc, background);
    control->Paint(dc, 0);
    control->ClearPaintInfo();
  }
}

void CDefWind::PaintControlBackground(COrvikPanelObject *control, HDC dc) {
  HWND window = ControlWindowHandle(control);
  if (!window || !dc) return;
  RECT client{};
  ::GetClientRect(window, &client);
  if (!m_aggregate->HasBackgroundPicture()) {
    ::FillRect(dc, &client, GetCachedSolidBrush(BackgroundColor()));
    return;
  }
  // The picture as the form shows it, moved so that the window's client
  // corner shows the part behind it.
  POINT corner{0, 0};
  ::ClientToScreen(window, &corner);
  ::ScreenToClient(SurfaceWindow(), &corner);
  POINT before{};
  ::OffsetViewportOrgEx(dc, -corner.x, -corner.y, &before);
  m_aggregate->PaintBackground(dc);
  ::SetViewportOrgEx(dc, before.x, before.y, nullptr);
}

COLORREF CDefWind::BackgroundColor() {
  COLORREF foreground = 0, background = 0;
  ParseColorText(m_color.c_str(), &foreground, &background);
  return background;
}

void CFormAg::PaintBackground(HDC dc) {
  if (!m_backgroundBitmap || !m_owner.HasWindow()) return;
  // Stretched over the form window's client area, which is what shows.
  HWND window = m_owner.m_hWnd;
  RECT client{};
  ::GetClientRect(window, &client);
  // The whole area the bars scroll over: the client area, or the controls'
  // extent where that reaches further.
  const RECT extent = m_owner.GetControlsBounds();
  const int width = std::max<int>(client.right + m_owner.GetScrollX(), extent.right);
  const int height = std::max<int>(client.bottom + m_owner.GetScrollY(), extent.bottom);
  if (width <= 0 || height <= 0) return;
  HDC cache = ::CreateCompatibleDC(dc);
  if (!m_cachedBackground || m_cachedSize.cx != width || m_cachedSize.cy != height) {
    DeleteBackgroundBitmap();
    m_cachedBackground = ::CreateCompatibleBitmap(dc, width, height);
    m_cachedSize = {width, height};
    HGDIOBJ before = ::SelectObject(cache, m_cachedBackground);
    const RECT all{0, 0, width, height};
    ::FillRect(cache, &all, GetCachedSolidBrush(m_owner.BackgroundColor()));
    HDC picture = ::CreateCompatibleDC(dc);
    HGDIOBJ pictureBefore = ::SelectObject(picture, m_backgroundBitmap);
    BITMAP size{};
    ::GetObject(m_backgroundBitmap, sizeof size, &size);
    ::StretchBlt(cache, 0, 0, width, height, picture, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
    ::SelectObject(picture, pictureBefore);
    ::DeleteDC(picture);
    ::SelectObject(cache, before);
  }
  HGDIOBJ before = ::SelectObject(cache, m_cachedBackground);
  ::BitBlt(dc, 0, 0, client.right, client.bottom, cache, m_owner.GetScrollX(), m_owner.GetScrollY(), SRCCOPY);
  ::SelectObject(cache, before);
  ::DeleteDC(cache);
}

void CFormAg::DeleteBackgroundBitmap() {
  if (m_cachedBackground) ::DeleteObject(m_cachedBackground);
  m_cachedBackground = nullptr;
  m_cachedSize = {};
}
