// The bubble help window: measuring, placing, painting and closing.
#include "controls/bubble_help.h"

#include <algorithm>

#include "foundation/window_helpers.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"

CBubbleHelp::CBubbleHelp(const std::vector<std::string> &shown, const POINT &at)
    : lines(shown), anchor(at), background(CreateSolidBrush(GetSysColor(COLOR_WINDOW))) {}

CBubbleHelp::~CBubbleHelp() { DeleteObject(background); }

void CBubbleHelp::Measure() {
  HDC screen = ::GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ previous = SelectObject(dc, GetStandardDialogFont());
  for (const std::string &line : lines) {
    RECT bounds{0, 0, 0, 0};
    DrawText(dc, line.c_str(), static_cast<int>(line.size()), &bounds, DT_CALCRECT | DT_SINGLELINE);
    maxWidth = std::max<int>(maxWidth, bounds.right - bounds.left);
    const int height = bounds.bottom - bounds.top;
    if (height > lineHeight) lineHeight = height + 2;
  }
  SelectObject(dc, previous);
  DeleteDC(dc);
  totalWidth = maxWidth + 4;
  totalHeight = lineHeight * static_cast<int>(lines.size()) + 4;
}

RECT CBubbleHelp::Place() const {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  RECT r;
  r.left = anchor.x;
  r.bottom = anchor.y;
  r.right = r.left + totalWidth + 2 * GetSystemMetrics(SM_CXBORDER) + 4;
  r.top = r.bottom - 2 * GetSystemMetrics(SM_CYBORDER) - totalHeight;
  if (r.right - r.left > screenWidth) {
    r.left = 0;
    r.right = screenWidth;
  }
  if (r.bottom - r.top > screenHeight) {
    // Whole lines only: the bottom gives up lines until the rest fits.
    r.bottom -= r.top;
    r.top = 0;
    while (r.bottom > screenHeight && lineHeight > 0) r.bottom -= lineHeight;
  }
  if (r.left < 0) OffsetRect(&r, -r.left, 0);
  if (r.top < 0) OffsetRect(&r, 0, -r.top);
  if (r.right > screenWidth) OffsetRect(&r, screenWidth - r.right, 0);
  if (r.bottom > screenHeight) OffsetRect(&r, 0, screenHeight - r.bottom);
  return r;
}

void CBubbleHelp::Show() {
  Measure();
  if (lines.empty() || maxWidth == 0 || lineHeight == 0) {
    delete this;
    return;
  }
  const RECT r = Place();
  LPCSTR className = AfxRegisterWndClass(0, LoadCursorA(nullptr, IDC_ARROW), background);
  if (!CreateEx(0, className, "", WS_POPUP | WS_VISIBLE | WS_BORDER, r.left, r.top, r.right - r.left,
                r.bottom - r.top, nullptr, nullptr)) {
    delete this;
    return;
  }
  previousCapture = ::GetCapture();
  ::SetCapture(m_hWnd);
}

void CBubbleHelp::Paint() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  HGDIOBJ previous = SelectObject(dc, GetStandardDialogFont());
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < lines.size(); ++i) {
    RECT line{2, static_cast<LONG>(i) * lineHeight + 2, totalWidth, totalHeight};
    DrawText(dc, lines[i].c_str(), static_cast<int>(lines[i].size()), &line, DT_SINGLELINE);
  }
  SelectObject(dc, previous);
  ::EndPaint(m_hWnd, &paint);
}

LRESULT CBubbleHelp::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    Paint();
    return 0;
  }
  if (message == WM_LBUTTONUP) {
    if (previousCapture && ::IsWindow(previousCapture)) ::SetCapture(previousCapture);
    else ::ReleaseCapture();
    DestroyWindow();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void ShowBubbleHelp(const std::vector<std::string> &lines, const POINT &anchor) {
  (new CBubbleHelp(lines, anchor))->Show();
}
