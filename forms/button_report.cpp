// The buttons on report pages, in twips: a push button as a push frame
// with its up glyph at the left and its caption, a check box or radio
// button as its box over a hatched background with its caption and border,
// or, for a report written as HTML, the button's page element.
#include <algorithm>
#include <string>

#include "forms/control_border.h"
#include "forms/control_font.h"
#include "forms/panel_aggregate.h"
#include "forms/push_button.h"
#include "forms/scale_units.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "platform/win32/gdi/gdi.h"
#include "script/vm/color_names.h"
#include "script/vm/conversions.h"

namespace {

// The flag of a report written as HTML.
constexpr int32_t kButtonReportHtml = 2;
// The check box or radio box, and the gaps after the glyph and the box.
constexpr int kButtonReportBox = 225;
constexpr int kButtonReportBoxAboveCentre = 112;
constexpr int kButtonReportCaptionGap = 50;
constexpr int kButtonReportGlyphGap = 10;

// The colour text's foreground and background: black on white without
// one, and a background like the foreground made white.
void ButtonReportColors(COrvikPanelObject &control, COLORREF &text, COLORREF &background) {
  text = RGB(0, 0, 0);
  background = RGB(255, 255, 255);
  const char *colors = control.Color(nullptr, 0);
  if (colors && *colors) ParseColorText(colors, &text, &background);
  if (text == background) background = RGB(255, 255, 255);
}

RECT ButtonReportPixels(const RECT &twips) {
  const int32_t dpiX = GetScreenDpiX(), dpiY = GetScreenDpiY();
  return RECT{twips.left * dpiX / 1440, twips.top * dpiY / 1440, twips.right * dpiX / 1440,
              twips.bottom * dpiY / 1440};
}

void DrawReportCaption(HDC dc, COrvikButton &button, RECT area, UINT format, COLORREF text) {
  if (area.right <= area.left) return;
  COrvikFont &font = button.Font();
  HGDIOBJ previous = SelectObject(dc, font.GetDeviceFont(dc, 1));
  const COLORREF oldText = SetTextColor(dc, text);
  const int mode = SetBkMode(dc, TRANSPARENT);
  const std::string caption = button.Caption();
  DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &area, format | DT_VCENTER | DT_SINGLELINE);
  SetBkMode(dc, mode);
  SetTextColor(dc, oldText);
  SelectObject(dc, previous);
  font.ReleaseDeviceFont(dc, 1);
}

// A button frame in device pixels: the window layer draws its edges and
// boxes in units of a screen pixel's size, which a twip is far below.
void DrawReportFrame(HDC dc, const RECT &box, UINT look) {
  POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
  LPtoDP(dc, corners, 2);
  const int saved = SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  RECT pixels{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  DrawFrameControl(dc, &pixels, DFC_BUTTON, look);
  RestoreDC(dc, saved);
}

}  // namespace

int32_t COrvikButton::PaintForReport(COrvikPanelObject &control, HDC dc, const RECT &area, int32_t flags, int32_t) {
  auto &button = static_cast<COrvikButton &>(control);
  RECT rect{};
  control.Aggregate().RenderRect(rect, 0);
  OffsetRect(&rect, area.left, area.top);
  const bool pushButton = control.Kind() == kControlButton;
  // A box whose corner lies outside the area is another area's.
  if (!pushButton && (rect.left > area.right || rect.top > area.bottom)) return 1;
  if (flags & kButtonReportHtml) {
    control.RenderHtml(ButtonReportPixels(rect));
    return 1;
  }
  COLORREF text = 0, background = 0;
  ButtonReportColors(control, text, background);
  if (pushButton) {
    DrawReportFrame(dc, rect, DFCS_BUTTONPUSH);
    RECT caption = rect;
    if (HBITMAP glyph = button.m_glyphs[kGlyphUp]) {
      BITMAP picture{};
      GetObject(glyph, sizeof picture, &picture);
      const int width = picture.bmWidth * 1440 / GetScreenDpiX();
      const int height = picture.bmHeight * 1440 / GetScreenDpiY();
      const int top = (rect.top + rect.bottom - height) / 2;
      HDC source = CreateCompatibleDC(nullptr);
      HGDIOBJ previous = SelectObject(source, glyph);
      StretchBlt(dc, rect.left, top, width, height, source, 0, 0, picture.bmWidth, picture.bmHeight, SRCCOPY);
      SelectObject(source, previous);
      DeleteDC(source);
      caption.left += width + kButtonReportGlyphGap;
    }
    DrawReportCaption(dc, button, caption, DT_CENTER, text);
    return 1;
  }
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, background);
  FillRect(dc, &rect, hatch);
  DeleteObject(hatch);
  const int top = (rect.top + rect.bottom) / 2 - kButtonReportBoxAboveCentre;
  RECT box{rect.left, top, rect.left + kButtonReportBox, top + kButtonReportBox};
  UINT look = control.Kind() == kControlRadio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  // A linked box shows its data.
  ScopedCell value;
  control.Value(*value, 0);
  if (value->tag == TAG_LOGICAL && ValueToLogical(*value)) look |= DFCS_CHECKED;
  DrawReportFrame(dc, box, look);
  DrawReportCaption(dc, button, RECT{box.right + kButtonReportCaptionGap, rect.top, rect.right, rect.bottom}, DT_LEFT,
                    text);
  DrawBorderStyle(dc, rect, control.Aggregate().BorderStyle(0, 0), RGB(0, 0, 0),
                  static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), 0);
  return 1;
}
