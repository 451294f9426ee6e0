// The HTML text control's window "JSText": it only paints. The container's
// colour goes off screen first and is copied over the client area, then the
// lines are drawn over it in twips, as a report page draws them, so that a
// label looks the same on the form, in print and on a page.
#include "forms/control_window_host.h"
#include "forms/html_text_control.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/color_names.h"

namespace {

constexpr char kHtmlTextWindowClass[] = "JSText";
constexpr int kHtmlTextTwipsPerInch = 1440;
// The area a window's drawing may fill: large enough never to cut a line.
constexpr int kHtmlTextWindowArea = 1000000;
constexpr COLORREF kHtmlTextSilver = RGB(192, 192, 192);

}  // namespace

const char *COrvikText::WindowClassName() {
  // As the program registers the class when it starts.
  return RegisterControlWindowClass(kHtmlTextWindowClass, CS_CLASSDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                                    &AfxWndProc, IDC_ARROW);
}

void COrvikText::InvalidateWindow(bool erase) {
  if (Window()) InvalidateRect(Window(), nullptr, erase ? TRUE : FALSE);
}

HBRUSH COrvikText::OwnBackgroundBrush(bool &owned) {
  owned = false;
  COLORREF foreground = RGB(0, 0, 0), background = kHtmlTextSilver;
  const char *colors = Color(nullptr, 0);
  if (colors && *colors) ParseColorText(colors, &foreground, &background);
  if (foreground == background) {
    // One colour for both would hide the text: the container shows.
    HBRUSH brush = BackgroundBrush();
    return brush ? brush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  }
  owned = true;
  return CreateSolidBrush(background);
}

void COrvikText::FillTextBackground(HDC dc, const RECT &client) {
  bool owned = false;
  HBRUSH brush = nullptr;
  if (m_transparent) {
    brush = BackgroundBrush();
    if (!brush) brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  } else {
    brush = OwnBackgroundBrush(owned);
  }
  FillRect(dc, &client, brush);
  if (owned) DeleteObject(brush);
}

LRESULT COrvikText::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_ERASEBKGND: {
      if (m_transparent) return 1;
      RECT client{};
      GetClientRect(Window(), &client);
      FillTextBackground(reinterpret_cast<HDC>(wParam), client);
      return 1;
    }
    case WM_PAINT: PaintTextWindow(); return 0;
    default: return COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
  }
}

void COrvikText::PaintTextWindow() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(Window(), &paint);
  RECT client{};
  GetClientRect(Window(), &client);
  // The background goes off screen first, so the window is never seen
  // without its text.
  if (client.right > 0 && client.bottom > 0) {
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    FillTextBackground(memory, client);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
  Paint(dc, 0);
  EndPaint(Window(), &paint);
}

void COrvikText::Paint(HDC dc, int) {
  const int saved = SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, kHtmlTextTwipsPerInch, kHtmlTextTwipsPerInch, nullptr);
  SetViewportExtEx(dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY), nullptr);
  RECT element{};
  RenderRect(element, 0);
  // The element's own corner lands on the context's origin.
  RECT area{-element.left, -element.top, kHtmlTextWindowArea - element.left, kHtmlTextWindowArea - element.top};
  DrawLines(dc, area, false);
  RestoreDC(dc, saved);
}
