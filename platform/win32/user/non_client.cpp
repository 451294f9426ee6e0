// Laying out, hit-testing and drawing the classic frame. Everything is
// measured from the fixed system metrics and drawn in the fixed system
// colours, so frames look the same on every machine.
#include "platform/win32/user/non_client.h"

#include <algorithm>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/visible_region.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_text.h"

namespace {

// Cuts a window rectangle into the parts of its frame, and answers size, hit-test, paint and
// activation requests from that one division. LayOutNonClient works from the outside in: every
// part takes its strip from the rectangle that is left, and the rest is the client area. The other
// entry points call it afresh each time, so no layout can go stale when styles or size change.
// Coordinates are relative to the window's top left corner. The one state written here is
// captionActive, which DefaultNcActivate stores and DefaultNcPaint reads.
bool NonClientInside(const RECT &r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
// An inverted rectangle counts as empty too; the layout of a very small window can contain some.
bool Empty(const RECT &r) { return r.right <= r.left || r.bottom <= r.top; }

void NonClientFill(HDC dc, const RECT &r, int colour) {
  HBRUSH brush = CreateSolidBrush(GetSysColor(colour));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A caption button: a raised face with its glyph drawn in lines; the
// maximise button of a maximised window shows the restore glyph.
void DrawCaptionButton(HDC dc, RECT r, int hit, bool maximised = false) {
  // Absent buttons have empty rectangles, so DrawCaption can pass all of them without asking which
  // exist.
  if (Empty(r)) return;
  NonClientFill(dc, r, COLOR_BTNFACE);
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  switch (hit) {
    case HTCLOSE:
      // LineTo leaves out its end point, so both strokes cover the seven rows cy - 3 to cy + 3.
      // The second pass, one pixel to the right, makes them two pixels wide.
      for (int d : {0, 1}) {
        MoveToEx(dc, cx - 4 + d, cy - 3, nullptr);
        LineTo(dc, cx + 3 + d, cy + 4);
        MoveToEx(dc, cx + 2 + d, cy - 3, nullptr);
        LineTo(dc, cx - 5 + d, cy + 4);
      }
      break;
    case HTMAXBUTTON: {
      if (maximised) {
        // Two windows, the front one lower left of the one behind.
        HBRUSH text = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
        const RECT boxes[2] = {{cx - 2, cy - 5, cx + 5, cy + 1}, {cx - 5, cy - 2, cx + 2, cy + 4}};
        // The box behind is drawn first. Only the front one gets its inside filled, which wipes
        // out the lines of the other where they overlap.
        for (int k = 0; k < 2; ++k) {
          const RECT &box = boxes[k];
          if (k == 1) NonClientFill(dc, RECT{box.left + 1, box.top + 2, box.right - 1, box.bottom - 1}, COLOR_BTNFACE);
          FrameRect(dc, &box, text);
          // A second line under the top border gives the little window its title bar.
          RECT top{box.left, box.top + 1, box.right, box.top + 2};
          FillRect(dc, &top, text);
        }
        DeleteObject(text);
        break;
      }
      RECT box{cx - 4, cy - 4, cx + 5, cy + 4};
      HBRUSH text = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
      FrameRect(dc, &box, text);
      RECT top{box.left, box.top + 1, box.right, box.top + 2};
      FillRect(dc, &top, text);
      DeleteObject(text);
      break;
    }
    case HTMINBUTTON: {
      RECT bar{cx - 4, cy + 2, cx + 2, cy + 4};
      HBRUSH text = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
      FillRect(dc, &bar, text);
      DeleteObject(text);
      break;
    }
  }
  // The pen has to leave the DC before it is deleted, as GDI does not delete a selected object
  // properly.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The window's small icon, or for a class without one our own picture of a
// little window.
void DrawSysMenuIcon(HWND hwnd, HDC dc, const RECT &r) {
  if (Empty(r)) return;
  // The icon belongs to the window class, so it is drawn but not destroyed.
  if (HICON small = reinterpret_cast<HICON>(GetClassLongPtrA(hwnd, GCLP_HICONSM))) {
    DrawIcon(dc, r.left, r.top, small);
    return;
  }
  RECT outline{r.left + 1, r.top + 2, r.right - 1, r.bottom - 2};
  NonClientFill(dc, outline, COLOR_WINDOW);
  NonClientFill(dc, RECT{outline.left, outline.top, outline.right, outline.top + 3}, COLOR_ACTIVECAPTION);
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(dc, &outline, frame);
  DeleteObject(frame);
}

void DrawCaption(HWND hwnd, HDC dc, const NonClientLayout &layout, bool active) {
  // The icon and buttons lie inside the caption, so without one there is nothing to draw.
  if (Empty(layout.caption)) return;
  NonClientFill(dc, layout.caption, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  char text[256];
  // The buffer takes 255 characters and the terminator; a longer title is cut.
  int length = GetWindowTextA(hwnd, text, sizeof text);
  if (length > 0) {
    // A negative height asks for an 11-pixel character height rather than a cell height.
    HFONT font = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT area = layout.caption;
    // The title starts 3 pixels after the icon, or after the caption's left edge when there is no
    // icon.
    area.left = (Empty(layout.sysMenuIcon) ? area.left : layout.sysMenuIcon.right) + 3;
    // Taking the minimum over the buttons that exist ends the title 2 pixels before the leftmost
    // one.
    for (const RECT &button : {layout.minButton, layout.maxButton, layout.closeButton})
      if (!Empty(button)) area.right = std::min(area.right, button.left - 2);
    // The clip keeps a long title off the icon and buttons. It must be undone before those are
    // drawn, or they would be clipped away themselves.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    DrawText(dc, text, length, &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    RestoreDC(dc, saved);
    SelectObject(dc, old);
    DeleteObject(font);
  }
  DrawSysMenuIcon(hwnd, dc, layout.sysMenuIcon);
  DrawCaptionButton(dc, layout.minButton, HTMINBUTTON);
  DrawCaptionButton(dc, layout.maxButton, HTMAXBUTTON, IsZoomed(hwnd) != FALSE);
  DrawCaptionButton(dc, layout.closeButton, HTCLOSE);
}

void DrawFrame(HDC dc, const NonClientLayout &layout, DWORD style, DWORD exStyle) {
  if (layout.frame == 0) return;
  RECT outer = layout.window;
  // A plain WS_BORDER frame is one flat line; the sizing and dialog frames get a filled band and a
  // raised edge below.
  if (layout.frame == 1 && !(exStyle & WS_EX_DLGMODALFRAME) && !(style & WS_DLGFRAME)) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &outer, brush);
    DeleteObject(brush);
    return;
  }
  RECT inner{outer.left + layout.frame, outer.top + layout.frame, outer.right - layout.frame,
             outer.bottom - layout.frame};
  // The top and bottom bands run the full width and the side bands fit between them, so no pixel
  // is filled twice and the inside stays untouched. The raised edge goes over the bands and must
  // come after them.
  for (RECT band : {RECT{outer.left, outer.top, outer.right, inner.top}, RECT{outer.left, inner.bottom, outer.right, outer.bottom},
                    RECT{outer.left, inner.top, inner.left, inner.bottom}, RECT{inner.right, inner.top, outer.right, inner.bottom}})
    NonClientFill(dc, band, layout.thickFrame ? COLOR_ACTIVEBORDER : COLOR_BTNFACE);
  DrawEdge(dc, &outer, EDGE_RAISED, BF_RECT);
}

}  // namespace

// For WS_OVERLAPPEDWINDOW at 200 x 150, a frame of 4 leaves {4, 4, 196, 146} and a caption of 18
// leaves {4, 22, 196, 146} as the client area. The order of the steps is the nesting of the parts:
// frame, caption, menu bar, client edge, scroll bars. Moving a step changes which part lies inside
// which.
NonClientLayout LayOutNonClient(DWORD style, DWORD exStyle, LONG width, LONG height, bool menuBar) {
  NonClientLayout l;
  l.window = RECT{0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
  l.thickFrame = (style & WS_THICKFRAME) != 0;
  // The order of these tests matters because the style bits overlap: WS_CAPTION contains both
  // WS_DLGFRAME and WS_BORDER, so the thickest frame is tried first and the line last.
  if (l.thickFrame) l.frame = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) l.frame = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER) l.frame = GetSystemMetrics(SM_CXBORDER);
  RECT inner{l.frame, l.frame, l.window.right - l.frame, l.window.bottom - l.frame};
  // WS_CAPTION is two bits, and both must be set. A plain test for non-zero would give every
  // window with WS_BORDER a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    const bool tool = (exStyle & WS_EX_TOOLWINDOW) != 0;
    const int height = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
    l.caption = RECT{inner.left, inner.top, inner.right, inner.top + height};
    inner.top += height;
    if ((style & WS_SYSMENU) && !tool && !(exStyle & WS_EX_DLGMODALFRAME)) {
      const int icon = GetSystemMetrics(SM_CXSMICON);
      const int top = l.caption.top + (height - icon) / 2;
      l.sysMenuIcon = RECT{l.caption.left + 2, top, l.caption.left + 2 + icon, top + icon};
    }
    if (style & WS_SYSMENU) {
      // The button is 4 pixels lower than the caption, which leaves 2 above and 2 below: 14 high
      // in a caption of 18.
      const int w = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE) - 2, h = height - 4;
      RECT button{l.caption.right - 2 - w, l.caption.top + 2, l.caption.right - 2, l.caption.top + 2 + h};
      l.closeButton = button;
      // Either style alone lays out both buttons.
      if (!tool && (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) {
        // `button` slides left from the close button: a gap of 2 before the maximise button, and
        // none between that and the minimise button.
        OffsetRect(&button, -(w + 2), 0);
        l.maxButton = button;
        OffsetRect(&button, -w, 0);
        l.minButton = button;
      }
    }
  }
  if (menuBar) {
    l.menuBar = RECT{inner.left, inner.top, inner.right, inner.top + GetSystemMetrics(SM_CYMENU)};
    inner.top = l.menuBar.bottom;
  }
  if (exStyle & WS_EX_CLIENTEDGE) {
    // Saved before `inner` shrinks, since the edge is drawn around the scroll bars as well as the
    // client area.
    l.clientEdge = inner;
    InflateRect(&inner, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  }
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL), barHeight = GetSystemMetrics(SM_CYHSCROLL);
  // The vertical bar takes its strip first, at full height. If there is a horizontal bar too, the
  // vertical one is shortened and the corner becomes the size box. With {2, 2, 198, 148} left and
  // bars of 16, vscroll ends as {182, 2, 198, 132}, hscroll is {2, 132, 182, 148} and sizeBox
  // {182, 132, 198, 148}.
  if (style & WS_VSCROLL) {
    l.vscroll = RECT{inner.right - barWidth, inner.top, inner.right, inner.bottom};
    inner.right -= barWidth;
  }
  if (style & WS_HSCROLL) {
    l.hscroll = RECT{inner.left, inner.bottom - barHeight, inner.right, inner.bottom};
    inner.bottom -= barHeight;
    if (style & WS_VSCROLL) {
      l.vscroll.bottom -= barHeight;
      l.sizeBox = RECT{l.vscroll.left, l.vscroll.bottom, l.vscroll.right, l.vscroll.bottom + barHeight};
    }
  }
  // In a window too small for its frame the strips add up to more than there is; the client area
  // then collapses to nothing instead of turning inside out.
  inner.right = std::max(inner.right, inner.left);
  inner.bottom = std::max(inner.bottom, inner.top);
  l.client = inner;
  return l;
}

NonClientLayout LayOutNonClient(HWND hwnd) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  if (!w) return NonClientLayout{};
  return LayOutNonClient(w->style, w->exStyle, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top,
                         HasMenuBar(*w));
}

LRESULT DefaultNcCalcSize(HWND hwnd, BOOL calcValidRects, LPARAM lParam) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  // With calcValidRects the message carries NCCALCSIZE_PARAMS, whose first rectangle is the
  // proposed window; otherwise it carries that rectangle alone. Both are overwritten in place with
  // the client area.
  RECT *rect = calcValidRects ? &reinterpret_cast<NCCALCSIZE_PARAMS *>(lParam)->rgrc[0] : reinterpret_cast<RECT *>(lParam);
  if (!w || !rect) return 0;
  // The size comes from the proposed rectangle, not from w->rect, which may still hold the old
  // one. A sizing-frame window proposed at {100, 100, 300, 250} gets {104, 122, 296, 246}.
  NonClientLayout l =
      LayOutNonClient(w->style, w->exStyle, rect->right - rect->left, rect->bottom - rect->top, HasMenuBar(*w));
  *rect = RECT{rect->left + l.client.left, rect->top + l.client.top, rect->left + l.client.right,
               rect->top + l.client.bottom};
  return 0;
}

LRESULT DefaultNcHitTest(HWND hwnd, POINT screen) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  if (!w) return HTNOWHERE;
  POINT origin = ClientOrigin(w->parent);
  // w->rect is relative to the parent's client area, so both the parent's origin and the window's
  // own position come off the screen point.
  POINT p{screen.x - origin.x - w->rect.left, screen.y - origin.y - w->rect.top};
  NonClientLayout l = LayOutNonClient(hwnd);
  if (!NonClientInside(l.window, p)) return HTNOWHERE;
  if (NonClientInside(l.client, p)) return HTCLIENT;
  if (NonClientInside(l.vscroll, p)) return HTVSCROLL;
  if (NonClientInside(l.hscroll, p)) return HTHSCROLL;
  if (NonClientInside(l.sizeBox, p)) return l.thickFrame ? HTGROWBOX : HTNOWHERE;
  // The icon and buttons lie inside the caption rectangle and must be asked before it, or they
  // would all answer HTCAPTION.
  if (NonClientInside(l.sysMenuIcon, p)) return HTSYSMENU;
  if (NonClientInside(l.closeButton, p)) return HTCLOSE;
  if (NonClientInside(l.maxButton, p)) return HTMAXBUTTON;
  if (NonClientInside(l.minButton, p)) return HTMINBUTTON;
  if (NonClientInside(l.caption, p)) return HTCAPTION;
  if (NonClientInside(l.menuBar, p)) return HTMENU;
  // What is left is the frame or the client edge. A maximised window cannot be sized by its frame,
  // so it answers like a fixed one.
  if (!l.thickFrame || (w->style & WS_MAXIMIZE)) return HTBORDER;
  // The sizing frame: the corners reach a caption button's width along
  // each edge.
  const int corner = GetSystemMetrics(SM_CXSIZE) + l.frame;
  const bool left = p.x < l.frame, right = p.x >= l.window.right - l.frame;
  const bool top = p.y < l.frame, bottom = p.y >= l.window.bottom - l.frame;
  const bool nearLeft = p.x < corner, nearRight = p.x >= l.window.right - corner;
  const bool nearTop = p.y < corner, nearBottom = p.y >= l.window.bottom - corner;
  // Corners come before sides because each corner zone covers the ends of two sides. The point
  // (10, 2) with a frame of 4 is in the top strip and near the left, so it is HTTOPLEFT and not
  // HTTOP.
  if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
  if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
  if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
  if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  // Points on the client edge of a window with a sizing frame end here.
  return HTBORDER;
}

LRESULT DefaultNcPaint(HWND hwnd) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  if (!w) return 0;
  NonClientLayout l = LayOutNonClient(hwnd);
  // The window DC has its origin at the window's corner, so layout rectangles can be used as they
  // are.
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return 0;
  // Children may lie over the frame of a window without WS_CLIPCHILDREN;
  // the frame is drawn anyway, under whatever they paint next.
  ExcludeClipRect(dc, l.client.left, l.client.top, l.client.right, l.client.bottom);
  DrawFrame(dc, l, w->style, w->exStyle);
  DrawCaption(hwnd, dc, l, w->captionActive);
  if (!Empty(l.menuBar)) DrawMenuBarRow(hwnd, dc, l.menuBar);
  if (!Empty(l.clientEdge)) {
    RECT edge = l.clientEdge;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  }
  DrawScrollBar(hwnd, dc, SB_VERT);
  DrawScrollBar(hwnd, dc, SB_HORZ);
  if (!Empty(l.sizeBox)) NonClientFill(dc, l.sizeBox, COLOR_BTNFACE);
  ReleaseDC(hwnd, dc);
  return 0;
}

LRESULT DefaultNcActivate(HWND hwnd, BOOL active) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  if (!w) return TRUE;
  // Compared before the new state is stored. The state is stored even when nothing is drawn now,
  // so that a later DefaultNcPaint shows the right colours.
  const bool changed = w->captionActive != (active != FALSE);
  w->captionActive = active != FALSE;
  if (changed && !Empty(LayOutNonClient(hwnd).caption) && FrameDrawsNow(hwnd)) DefaultNcPaint(hwnd);
  return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (!lpRect) return FALSE;
  // The frame's parts do not depend on the size, so a large probe shows them.
  constexpr LONG kProbe = 1000;
  // Scroll bars are not counted, as callers size windows before they have any.
  const NonClientLayout layout =
      LayOutNonClient(dwStyle & ~(WS_VSCROLL | WS_HSCROLL), dwExStyle, kProbe, kProbe, bMenu != FALSE);
  // What the probe's client area lacks on each side is added there. WS_OVERLAPPEDWINDOW gives {4,
  // 22, 996, 996}, so left and top move out by 4 and 22, right and bottom by 4 each, and a client
  // area of 192 x 124 becomes a window of 200 x 150.
  lpRect->left -= layout.client.left;
  lpRect->top -= layout.client.top;
  lpRect->right += kProbe - layout.client.right;
  lpRect->bottom += kProbe - layout.client.bottom;
  return TRUE;
}
