// The marching frame: four hatched strips whose brush origins move on every
// tick, the left and bottom ones forward and the right and top ones back,
// so the dashes run round the rectangle.
#include "controls/highlight_window.h"

#include "platform/mfc/dc.h"
#include "platform/mfc/message_map.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"

namespace {

// Width in pixels of each strip that OnPaint fills, and the inset that Hide uses to spare the
// parent's inner area.
constexpr int kBorder = 2;
constexpr int kPhaseStep = 2;
constexpr COLORREF kDashColour = 0x808080;
constexpr DWORD kFrameStyle = WS_CHILD | SS_WHITEFRAME;

// The remainder by 8 with the sign of x, as the phases start.
int SignedEighth(int x) { return x % 8; }
// A phase kept in 0 to 7.
int WrapPhase(int phase) { return (phase + 8) % 8; }

// The origin must be set before FillRect, since it decides where the hatch pattern begins inside
// the strip. Changing the origin from call to call is what moves the dashes.
void FillStrip(HDC dc, int hatch, POINT origin, const RECT &strip) {
  HBRUSH brush = CreateHatchBrush(hatch, kDashColour);
  SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
  FillRect(dc, &strip, brush);
  DeleteObject(brush);
}

}  // namespace

BEGIN_MESSAGE_MAP(CHighLights, CStatic)
ON_WM_TIMER()
ON_WM_PAINT()
END_MESSAGE_MAP()

CHighLights::~CHighLights() {
  // The timer goes first, while the window it belongs to still exists.
  if (m_timer && m_hWnd) KillTimer(m_hWnd, m_timer);
  if (m_hWnd) DestroyWindow();
}

// The style lacks WS_VISIBLE and m_hidden starts at 1, so the window stays unseen until OnTimer
// shows it. If the timer cannot be made, the window remains until the destructor destroys it.
BOOL CHighLights::Start(const RECT &rect, CWnd *parent) {
  if (!Create("", kFrameStyle, rect, parent, kWindowId)) return FALSE;
  m_timer = SetTimer(m_hWnd, kTimer, kTickMilliseconds, nullptr);
  if (!m_timer) return FALSE;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  m_left = 0;
  m_bottom = SignedEighth(height);
  // Adding 8 keeps the difference from going negative. For 13 x 7 the bottom is 7, the right (5 -
  // 7 + 8) % 8 = 6 and the top (7 - 6 + 8) % 8 = 1.
  m_right = SignedEighth(SignedEighth(width) - m_bottom + 8);
  m_top = SignedEighth(SignedEighth(height) - m_right + 8);
  return TRUE;
}

void CHighLights::Stop(BOOL borderOnly) {
  if (m_timer) {
    KillTimer(m_hWnd, m_timer);
    m_timer = 0;
  }
  Hide(borderOnly);
}

void CHighLights::Hide(BOOL borderOnly) {
  if (!m_hWnd) return;
  ShowWindow(SW_HIDE);
  m_hidden = 1;
  HWND parent = ::GetParent(m_hWnd);
  RECT area;
  // The window rectangle comes in screen coordinates, but the parent's update region needs its own
  // client coordinates.
  GetWindowRect(&area);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&area), 2);
  InvalidateRect(parent, &area, TRUE);
  if (borderOnly) {
    // Validating the inner part takes it out of the update region again. A 20 x 12 frame leaves 16
    // x 8 pixels unpainted.
    RECT inner = area;
    InflateRect(&inner, -kBorder, -kBorder);
    ValidateRect(parent, &inner);
  }
  UpdateWindow(parent);
}

void CHighLights::OnTimer(UINT_PTR) {
  m_left = WrapPhase(m_left + kPhaseStep);
  m_bottom = WrapPhase(m_bottom + kPhaseStep);
  m_right = WrapPhase(m_right - kPhaseStep);
  m_top = WrapPhase(m_top - kPhaseStep);
  // The window is shown without a redraw because the invalidation below paints it with the new
  // phases anyway.
  if (m_hidden) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    m_hidden = 0;
  }
  InvalidateRect(m_hWnd, nullptr, FALSE);
  UpdateWindow(m_hWnd);
}

void CHighLights::OnPaint() {
  CPaintDC paint(this);
  HDC dc = paint.m_hDC;
  RECT client;
  GetClientRect(&client);
  // The hatch lines run across each strip, horizontal ones on the upright edges, so they appear as
  // dashes. Later strips paint over the corners they share with earlier ones, and the top strip
  // stops short of the right one.
  FillStrip(dc, HS_HORIZONTAL, {0, m_left}, {client.left, client.top, client.left + kBorder, client.bottom});
  FillStrip(dc, HS_VERTICAL, {m_bottom, 0}, {client.left, client.bottom - kBorder, client.right, client.bottom});
  FillStrip(dc, HS_HORIZONTAL, {0, m_right}, {client.right - kBorder, client.top, client.right, client.bottom});
  FillStrip(dc, HS_VERTICAL, {m_top, 0}, {client.left, client.top, client.right - kBorder, client.top + kBorder});
}
