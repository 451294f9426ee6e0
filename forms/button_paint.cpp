// The buttons drawn where no window of theirs shows them (the design
// surface, previews): a push button as a rounded frame around its caption
// with its up glyph at the left, a check box as a square and a radio button
// as a circle before the caption, each marked when checked.
#include <algorithm>
#include <string>

#include "forms/control_font.h"
#include "forms/push_button.h"
#include "platform/win32/gdi/gdi.h"

namespace {

// The corner of the rounded frame, in pixels.
constexpr int kButtonPaintCorner = 8;
// The glyph's distance from the left edge, and the room kept right of it.
constexpr int kButtonPaintGlyphLeft = 12;
constexpr int kButtonPaintGlyphRoom = 13;

// The bitmap at (x, y), scaled by the device's resolution against the
// screen's and no wider than `widest`.
void DrawButtonGlyph(HDC dc, HBITMAP glyph, int x, int centreY, int widest) {
  BITMAP picture{};
  if (!GetObject(glyph, sizeof picture, &picture) || widest <= 0) return;
  HDC screen = CreateCompatibleDC(nullptr);
  const int deviceDpi = GetDeviceCaps(dc, LOGPIXELSX), screenDpi = GetDeviceCaps(screen, LOGPIXELSX);
  const int width = std::min(picture.bmWidth * deviceDpi / screenDpi, widest);
  const int height = picture.bmHeight * GetDeviceCaps(dc, LOGPIXELSY) / GetDeviceCaps(screen, LOGPIXELSY);
  HGDIOBJ previous = SelectObject(screen, glyph);
  StretchBlt(dc, x, centreY - height / 2, width, height, screen, 0, 0, picture.bmWidth, picture.bmHeight, SRCCOPY);
  SelectObject(screen, previous);
  DeleteDC(screen);
}

}  // namespace

void COrvikButton::Paint(HDC dc, int) {
  RECT rect{};
  GetRect(rect);
  HGDIOBJ font = SelectObject(dc, Font().GetFont());
  HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  const COLORREF background = SetBkColor(dc, RGB(255, 255, 255));
  const int mode = SetBkMode(dc, OPAQUE);
  const std::string caption = Caption();
  if (Kind() == kControlButton) {
    RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, kButtonPaintCorner, kButtonPaintCorner);
    RECT text = rect;
    DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (m_glyphs[kGlyphUp])
      DrawButtonGlyph(dc, m_glyphs[kGlyphUp], rect.left + kButtonPaintGlyphLeft, (rect.top + rect.bottom) / 2,
                      rect.right - rect.left - kButtonPaintGlyphRoom);
  } else {
    TEXTMETRICA metrics{};
    GetTextMetrics(dc, &metrics);
    const int side = metrics.tmHeight * 2 / 3;
    const int top = rect.top + (rect.bottom - rect.top - side) / 2;
    const RECT box{rect.left, top, rect.left + side, top + side};
    if (Kind() == kControlCheckBox) {
      Rectangle(dc, box.left, box.top, box.right, box.bottom);
      if (IsChecked()) {
        MoveToEx(dc, box.left, box.top, nullptr);
        LineTo(dc, box.right, box.bottom);
        MoveToEx(dc, box.right - 1, box.top, nullptr);
        LineTo(dc, box.left - 1, box.bottom);
      }
    } else {
      Ellipse(dc, box.left, box.top, box.right, box.bottom);
      if (IsChecked()) {
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        const int inset = side / 4;
        Ellipse(dc, box.left + inset, box.top + inset, box.right - inset, box.bottom - inset);
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
      }
    }
    RECT text{box.right + metrics.tmAveCharWidth, rect.top, rect.right, rect.bottom};
    DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_VCENTER | DT_SINGLELINE);
  }
  SetBkMode(dc, mode);
  SetBkColor(dc, background);
  SelectObject(dc, brush);
  SelectObject(dc, pen);
  SelectObject(dc, font);
}
