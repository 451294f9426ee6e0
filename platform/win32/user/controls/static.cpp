// The STATIC class: text (left, centred, right, without word wrap, simple),
// with '&' marking a mnemonic unless SS_NOPREFIX; icons; filled rectangles,
// frames and etched lines; owner-drawn statics. A static without SS_NOTIFY is
// transparent to the mouse, so clicks reach the window below it.
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/control_base.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Paints static controls and answers their messages. StaticWndProc first offers each message to
// HandleControlLife, then works on the StaticState kept for the window. WM_PAINT leads to
// StaticPaint, which branches on the style's type: shapes and owner-drawn statics finish early,
// while icons and text go on to the font, the colours and a background fill. The image set by one
// message is what a later paint reads, so a change of image, text or enabled state invalidates the
// window.
struct StaticState : ControlBase {
  // Only stored and handed back: the procedure destroys neither the old image nor the current one,
  // so both stay the caller's to free.
  HANDLE image = nullptr;  // icon or bitmap
};

// The type is a number in the low style bits, not a set of flags, so it is compared whole after
// masking. SS_RIGHT (2) with SS_NOTIFY (0x100) gives 2.
DWORD StaticKind(HWND hwnd) { return StyleOf(hwnd) & SS_TYPEMASK; }

void FillWith(HDC dc, const RECT &rect, int colour) {
  FillRect(dc, &rect, GetSysColorBrush(colour));
}

void FrameWith(HDC dc, const RECT &rect, int colour) {
  FrameRect(dc, &rect, GetSysColorBrush(colour));
}

void PaintText(HWND hwnd, HDC dc, RECT client) {
  DWORD style = StyleOf(hwnd);
  UINT format = 0;
  switch (StaticKind(hwnd)) {
    case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: format = DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: format = DT_EXPANDTABS; break;
    default: format = DT_WORDBREAK | DT_EXPANDTABS; break;
  }
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  // DT_VCENTER works only together with DT_SINGLELINE, so the two are added as a pair.
  if (style & SS_CENTERIMAGE) format |= DT_SINGLELINE | DT_VCENTER;
  DrawControlText(hwnd, dc, WindowTextOf(hwnd), client, format);
}

void StaticPaint(HWND hwnd, HDC dc) {
  StaticState &state = *StateOf<StaticState>(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  // Shapes and owner-drawn statics return from here, so they never select a font or ask for
  // WM_CTLCOLORSTATIC colours.
  switch (StaticKind(hwnd)) {
    case SS_BLACKRECT: return FillWith(dc, client, COLOR_WINDOWFRAME);
    case SS_GRAYRECT: return FillWith(dc, client, COLOR_BTNSHADOW);
    case SS_WHITERECT: return FillWith(dc, client, COLOR_WINDOW);
    case SS_BLACKFRAME: return FrameWith(dc, client, COLOR_WINDOWFRAME);
    case SS_GRAYFRAME: return FrameWith(dc, client, COLOR_BTNSHADOW);
    case SS_WHITEFRAME: return FrameWith(dc, client, COLOR_WINDOW);
    case SS_ETCHEDHORZ: DrawEdge(dc, &client, EDGE_ETCHED, BF_TOP | BF_BOTTOM); return;
    case SS_ETCHEDVERT: DrawEdge(dc, &client, EDGE_ETCHED, BF_LEFT | BF_RIGHT); return;
    case SS_ETCHEDFRAME: DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT); return;
    case SS_OWNERDRAW: {
      DRAWITEMSTRUCT item{ODT_STATIC, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE,
                          IsWindowEnabled(hwnd) ? 0u : static_cast<UINT>(ODS_DISABLED), hwnd, dc, client, 0};
      // SendMessageA returns only when the parent has drawn, so pointing at the local struct is
      // sound. Without a parent nothing is drawn.
      if (HWND parent = GetParent(hwnd))
        SendMessageA(parent, WM_DRAWITEM, static_cast<WPARAM>(item.CtlID), reinterpret_cast<LPARAM>(&item));
      return;
    }
    default: break;
  }
  ControlFontScope font(hwnd, dc);
  HBRUSH background = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &client, background);
  if (StaticKind(hwnd) == SS_ICON) {
    if (state.image) DrawIcon(dc, 0, 0, static_cast<HICON>(state.image));
    return;
  }
  PaintText(hwnd, dc, client);
}

}  // namespace

LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleControlLife<StaticState>(hwnd, message, wParam, lParam, &result)) return result;
  StaticState *state = StateOf<StaticState>(hwnd);
  // Without a state there is nothing to paint or store, so the message gets the default answer.
  if (!state) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST:
      if (!(StyleOf(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
      break;
    case WM_LBUTTONDOWN:
      // The style is tested again because a button message can be sent straight to the window,
      // without a hit test before it.
      if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_DBLCLK);
      return 0;
    case STM_SETICON:
    case STM_SETIMAGE: {
      HANDLE previous = state->image;
      // STM_SETICON carries its handle in wParam, STM_SETIMAGE in lParam.
      state->image = reinterpret_cast<HANDLE>(message == STM_SETICON ? static_cast<LPARAM>(wParam) : lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETICON:
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(state->image);
    case WM_SETTEXT:
    case WM_ENABLE: {
      // The default procedure must take the new text or enabled state first; the repaint then
      // shows it.
      LRESULT done = DefWindowProcA(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return done;
    }
    // Claims the erase without drawing, since StaticPaint lays down its own background.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      StaticPaint(hwnd, dc);
      EndPaint(hwnd, &paint);
      return 0;
    }
    default: break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
